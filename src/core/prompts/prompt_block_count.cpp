/*
 * Counts the prompts in a text split into paragraphs, a prompt being a run of lines that hold
 * text. paragraph_shape reduces a paragraph to its number of runs and whether its first and last
 * lines hold text. PromptBlockCount keeps one shape per paragraph, starting from a single empty
 * one. On each replace it recounts only the changed paragraphs and their joins to their
 * neighbours, then adjusts the running total.
 */
#include "core/prompts/prompt_block_count.h"

#include <algorithm>
#include <stdexcept>

#include "core/text/unicode.h"

namespace orvanta {

namespace {

bool is_line_break(char16_t unit) {
    return unit == u'\n' || unit == u'\u2028' || unit == u'\u2029';
}

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether the line that starts at `pos` holds anything but white space; `pos` ends on the
// line's break (or the end of the paragraph).
bool line_has_text(std::u16string_view paragraph, std::size_t& pos) {
    bool text = false;
    while (pos < paragraph.size() && !is_line_break(paragraph[pos])) {
        const char16_t unit = paragraph[pos++];
        // Once text is found, the rest of the line is only skipped to reach its break.
        if (text) {
            continue;
        }
        char32_t cp = unit;
        // A high and low surrogate pair is joined into one code point: D83D followed by DE00 gives
        // 0x1F600.
        if (is_high_surrogate(unit) && pos < paragraph.size() && is_low_surrogate(paragraph[pos])) {
            cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                 (static_cast<char32_t>(paragraph[pos++]) - 0xDC00);
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            // Read as U+FFFD, like every other consumer of the text does.
            text = true;
            continue;
        }
        text = !unicode::is_whitespace(cp);
    }
    return text;
}

}  // namespace

ParagraphShape paragraph_shape(std::u16string_view paragraph) {
    ParagraphShape shape;
    bool previous_has_text = false;
    std::size_t pos = 0;
    // "a\n\nb" has lines "a", "" and "b": two runs, opening and closing with text. An empty
    // paragraph is one line without text, so it has zero runs.
    for (bool first_line = true;; first_line = false) {
        const bool has_text = line_has_text(paragraph, pos);
        if (has_text && !previous_has_text) {
            ++shape.runs;
        }
        if (first_line) {
            shape.opens_with_text = has_text;
        }
        previous_has_text = has_text;
        if (pos == paragraph.size()) {
            break;
        }
        ++pos;  // the line break
    }
    shape.closes_with_text = previous_has_text;
    return shape;
}

PromptBlockCount::PromptBlockCount() : _shapes(1) {}

void PromptBlockCount::replace(std::size_t first, std::size_t removed,
                               std::span<const ParagraphShape> added) {
    // first is tested before it is subtracted, so size minus first cannot wrap around.
    if (first > _shapes.size() || removed > _shapes.size() - first) {
        throw std::out_of_range("paragraphs to replace lie beyond the text");
    }
    // The old range's prompts, including its joins to both neighbours, are counted before the
    // shapes change. The same window is counted again afterwards, and the difference adjusts the
    // total.
    const std::int64_t before = _prompts_within(first, first + removed);
    const auto at = _shapes.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t common = std::min(removed, added.size());
    std::copy_n(added.begin(), common, at);
    if (added.size() > removed) {
        _shapes.insert(at + static_cast<std::ptrdiff_t>(common),
                       added.begin() + static_cast<std::ptrdiff_t>(common), added.end());
    } else {
        _shapes.erase(at + static_cast<std::ptrdiff_t>(common),
                      at + static_cast<std::ptrdiff_t>(removed));
    }
    _count += _prompts_within(first, first + added.size()) - before;
}

// A paragraph that ends with text, followed by one that begins with text, continues one prompt
// across the break. Each such pair therefore takes one from the sum of runs: two one-run shapes
// that join count as 1. With an empty range, the loop still checks the join between the two
// paragraphs that now meet.
std::int64_t PromptBlockCount::_prompts_within(std::size_t first, std::size_t end) const {
    std::int64_t prompts = 0;
    for (std::size_t i = first; i < end; ++i) {
        prompts += _shapes[i].runs;
    }
    // Joins (i, i + 1) from the one before `first` to the one after `end - 1`.
    for (std::size_t i = first > 0 ? first - 1 : 0; i < end && i + 1 < _shapes.size(); ++i) {
        if (_shapes[i].closes_with_text && _shapes[i + 1].opens_with_text) {
            --prompts;
        }
    }
    return prompts;
}

}  // namespace orvanta
