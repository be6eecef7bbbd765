/*
 * Checks PromptBlockCount against parse_prompts run on the same paragraphs joined into UTF-8.
 * PromptBlockCount keeps the number of prompts in an editor's text as ranges of paragraphs are
 * replaced, each paragraph reduced to a ParagraphShape. joined_utf8 builds the text, shapes_of
 * turns paragraphs into the shapes replace takes, and ParagraphMaker draws random paragraphs from
 * a seeded generator. The tests go from the shape of single paragraphs, through runs joining
 * across paragraph ends, to thousands of random edits and ranges past the end.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/prompts/prompt_block_count.h"
#include "core/prompts/prompt_parser.h"
#include "core/text/unicode.h"

namespace orvanta {
namespace {

using Paragraphs = std::vector<std::u16string>;

// The text an editor's paragraphs stand for, as parse_prompts reads it: paragraphs joined by
// LF, the line breaks inside a paragraph as LF too, a lone surrogate as U+FFFD.
std::string joined_utf8(const Paragraphs& paragraphs) {
    std::string text;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) {
            text += '\n';
        }
        const std::u16string& units = paragraphs[p];
        for (std::size_t i = 0; i < units.size(); ++i) {
            char32_t cp = units[i];
            // A high surrogate followed by a low one is one code point: D83D DE80 gives 0x10000 +
            // (0x3D << 10) + 0x280 = 0x1F680, and ++i consumes the low unit.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            } else if (cp == 0x2028 || cp == 0x2029) {
                cp = '\n';
            }
            unicode::append_utf8(text, cp);
        }
    }
    return text;
}

// One shape per paragraph in the same order, the form replace takes for the paragraphs it inserts.
std::vector<ParagraphShape> shapes_of(const Paragraphs& paragraphs) {
    std::vector<ParagraphShape> shapes;
    for (const auto& paragraph : paragraphs) {
        shapes.push_back(paragraph_shape(paragraph));
    }
    return shapes;
}

// Short paragraphs, mostly white space of every kind, with some text, line breaks of their
// own, surrogate pairs and lone surrogates.
class ParagraphMaker {
  public:
    explicit ParagraphMaker(unsigned seed) : _random(seed) {}

    std::u16string paragraph() {
        // U+2028 is listed twice, so it is drawn twice as often; \xD800 and \xDC00 drawn side by
        // side form a valid pair, and drawn apart stay lone.
        static const std::u16string PIECES[] = {
            u"a",      u"bc",     u" ",      u" ",      u"\t",     u"\r",     u"\u00A0",
            u"\u3000", u"\u0085", u"\u200B", u"\u2028", u"\n",     u"\u2028", u"\U0001F680",
            u"\xD800", u"\xDC00", u"\u2003", u"\u000B", u"\u000C", u"\u2029",
        };
        std::u16string text;
        // Zero to six pieces, so about one paragraph in seven is empty.
        const auto pieces = _random() % 7;
        for (unsigned i = 0; i < pieces; ++i) {
            text += PIECES[_random() % std::size(PIECES)];
        }
        return text;
    }

    Paragraphs paragraphs(std::size_t most) {
        Paragraphs list;
        // Zero up to most inclusive, so an edit may insert nothing and only delete.
        const auto count = _random() % (most + 1);
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back(paragraph());
        }
        return list;
    }

    // A bound of zero returns zero instead of taking a remainder by zero.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : _random() % bound; }

  private:
    std::mt19937 _random;
};

// As the cases read, a shape holds the number of runs of non-blank lines, whether the first line
// has text and whether the last one does. A single break inside a paragraph, U+2028 or LF, keeps a
// run going, and a line of white space ends it. A lone surrogate counts as text.
TEST(ParagraphShape, RunsAndEnds) {
    struct Case {
        std::u16string paragraph;
        ParagraphShape shape;
    };
    const std::vector<Case> cases{
        {u"", {0, false, false}},
        {u" \t\r\u00A0\u3000\u0085\u2003", {0, false, false}},
        {u"a", {1, true, true}},
        {u"  a  ", {1, true, true}},
        // A zero-width space is no white space.
        {u"\u200B", {1, true, true}},
        {u"a\u2028b", {1, true, true}},
        {u"a\u2028\u2028b", {2, true, true}},
        {u"a\u2028 \u3000\u2028b", {2, true, true}},
        {u"a\nb\n\nc", {2, true, true}},
        {u"\u2028a", {1, false, true}},
        {u"a\u2028", {1, true, false}},
        {u"\u2028a\u2028\u2028b\u2028", {2, false, false}},
        {u"\u2028\u2028", {0, false, false}},
        {u"\U0001F680", {1, true, true}},
        {u"\xD800", {1, true, true}},
        {u" \xDC00 ", {1, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paragraph_shape(c.paragraph), c.shape)
            << "paragraph: " << joined_utf8({c.paragraph});
    }
}

// A new count stands for one empty paragraph, which is why the other tests replace the range from
// 0 of length 1 rather than insert.
TEST(PromptBlockCount, StartsAsOneEmptyParagraph) {
    const PromptBlockCount count;
    EXPECT_EQ(count.paragraph_count(), 1u);
    EXPECT_EQ(count.count(), 0u);
}

// Runs that meet at a paragraph's end join into one prompt; a paragraph that ends or starts
// with a blank line keeps them apart.
TEST(PromptBlockCount, RunsJoinAcrossParagraphs) {
    struct Case {
        Paragraphs paragraphs;
        std::size_t count;
    };
    const std::vector<Case> cases{
        {{u"a", u"b"}, 1},
        {{u"a", u"", u"b"}, 2},
        {{u"a", u" \t", u"b"}, 2},
        {{u"a\u2028", u"b"}, 2},
        {{u"a", u"\u2028b"}, 2},
        {{u"a", u"b\u2028\u2028c", u"d"}, 2},
        {{u"", u"", u"a", u"", u""}, 1},
    };
    for (const auto& c : cases) {
        PromptBlockCount count;
        const auto shapes = shapes_of(c.paragraphs);
        // Replaces the one initial empty paragraph with the case's paragraphs.
        count.replace(0, 1, shapes);
        EXPECT_EQ(count.count(), c.count) << joined_utf8(c.paragraphs);
        EXPECT_EQ(count.count(), parse_prompts(joined_utf8(c.paragraphs)).size());
    }
}

// Random edits of a random text: after each, the count kept edit by edit is the count of a
// full parse of the text as it is now.
TEST(PromptBlockCount, FollowsRandomEditsExactly) {
    // A fixed seed replays the same edits, so a failure can be reproduced from its edit number.
    ParagraphMaker maker(20261217);
    Paragraphs text{u""};
    PromptBlockCount count;
    for (int edit = 0; edit < 5000; ++edit) {
        // first may equal the size, so an edit can insert after the last paragraph.
        const std::size_t first = maker.below(text.size() + 1);
        // At most four paragraphs go, never past the end; text.size() - first cannot wrap since
        // first is at most the size.
        const std::size_t removed = maker.below(std::min<std::size_t>(text.size() - first, 4) + 1);
        const Paragraphs added = maker.paragraphs(4);
        text.erase(text.begin() + static_cast<std::ptrdiff_t>(first),
                   text.begin() + static_cast<std::ptrdiff_t>(first + removed));
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(first), added.begin(), added.end());
        count.replace(first, removed, shapes_of(added));

        // The count keeps its own paragraph total in step with the text.
        ASSERT_EQ(count.paragraph_count(), text.size());
        const std::string utf8 = joined_utf8(text);
        ASSERT_EQ(count.count(), parse_prompts(utf8).size())
            << "after edit " << edit << " at " << first << ", text: " << utf8;
        // When an edit leaves no paragraph, both sides get one empty paragraph back, the state a
        // new count starts in.
        if (text.empty()) {
            text.emplace_back();
            count.replace(0, 0, shapes_of({u""}));
        }
    }
}

// After the first replace the count holds a, an empty paragraph and b: three paragraphs and two
// prompts. Start 4 lies past the end of three paragraphs, and 2 + 2 reaches past it. Both calls
// throw and leave both values as they were.
TEST(PromptBlockCount, RangeBeyondTheTextThrowsAndChangesNothing) {
    PromptBlockCount count;
    const auto shapes = shapes_of({u"a", u"", u"b"});
    count.replace(0, 1, shapes);
    EXPECT_THROW(count.replace(4, 0, shapes), std::out_of_range);
    EXPECT_THROW(count.replace(2, 2, shapes), std::out_of_range);
    EXPECT_EQ(count.paragraph_count(), 3u);
    EXPECT_EQ(count.count(), 2u);
}

}  // namespace
}  // namespace orvanta
