#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orvanta {

// What the prompt count needs to know of one paragraph of an editor's text: how many runs of
// lines with text it holds, and whether its first and last lines have text. A run that reaches
// the end of a paragraph goes on into the next paragraph when that one starts with a text line.
struct ParagraphShape {
    std::uint32_t runs = 0;
    bool opens_with_text = false;
    bool closes_with_text = false;

    bool operator==(const ParagraphShape&) const = default;
};

// The shape of one paragraph given as UTF-16 (an editor's native text). Lines end at LF,
// U+2028 and U+2029, the line breaks an editor can hold inside a paragraph; a line has text
// when it holds anything but Unicode white space. A lone surrogate is text.
ParagraphShape paragraph_shape(std::u16string_view paragraph);

// The number of prompts in a text kept as one shape per paragraph, updated paragraph by
// paragraph so that an edit costs what it touched rather than what the text holds. It always
// equals parse_prompts(text).size() for the text whose paragraphs gave the shapes, joined by LF
// and with their own line breaks written as LF: a prompt is a run of lines with text, and
// blank or white-space-only lines separate them.
class PromptBlockCount {
  public:
    // One empty paragraph: the text of an empty editor.
    PromptBlockCount();

    // Paragraphs [first, first + removed) give way to `added`, in order. Out-of-range
    // arguments throw std::out_of_range and change nothing.
    void replace(std::size_t first, std::size_t removed, std::span<const ParagraphShape> added);

    std::size_t count() const { return static_cast<std::size_t>(_count); }
    std::size_t paragraph_count() const { return _shapes.size(); }

  private:
    // Prompts of paragraphs [first, end), less the runs that continue across their joins,
    // the joins with the paragraphs on either side included.
    std::int64_t _prompts_within(std::size_t first, std::size_t end) const;

    std::vector<ParagraphShape> _shapes;
    std::int64_t _count = 0;
};

}  // namespace orvanta
