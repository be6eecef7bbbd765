# zsh -f zsh_complete.zsh FUNCTION_DIR LINE...
# Types each LINE and a Tab into one interactive zsh (on a pseudo-terminal) whose completion
# system loads the completion functions of FUNCTION_DIR, and prints one line per LINE: the
# matches offered, sorted, joined with |.
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PS1='> '; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
# Every match passes through compadd: print what each call adds, then add it as usual.
zpty -w shell 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi
  local -a added
  builtin compadd -A added "$@"
  (( $#added )) && builtin print -r -- "<<${(j:|:)added}>>"
  builtin compadd "$@"
}'
# Tab completes, then marks the end of its output, so each read waits for the whole of it.
# The split quotes keep the markers out of the echoed input.
zpty -w shell 'complete-and-mark() { zle complete-word; print -r -- "@@COMPLE""TED@@"; }
zle -N complete-and-mark
bindkey "^I" complete-and-mark
print -r -- "@@REA""DY@@"'
zpty -r shell output '*@@READY@@*'
local line rest
local -a found
for line in "${@[2,-1]}"; do
  zpty -w -n shell "$line"$'\t'
  zpty -r shell output '*@@COMPLETED@@*'
  zpty -w -n shell $'\C-u'
  found=()
  rest=$output
  while [[ $rest == *'<<'*'>>'* ]]; do
    rest=${rest#*<<}
    found+=(${(s:|:)${rest%%>>*}})
    rest=${rest#*>>}
  done
  print -r -- ${(j:|:)${(ou)found}}
done
zpty -d shell
