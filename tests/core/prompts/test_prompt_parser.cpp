/*
 * Tests parse_prompts, which splits text into prompts at lines holding only white space and trims
 * each prompt's ends. It also tests format_prompts_for_editor, which joins prompts with one blank
 * line so that the two round-trip, and the singular and plural wording of the prompt count.
 */
#include <gtest/gtest.h>

#include "core/prompts/prompt_parser.h"

namespace orvanta {
namespace {

using List = std::vector<std::string>;

TEST(ParsePrompts, SplitsAtBlankLines) {
    struct Case {
        std::string text;
        List expected;
    };
    // A lone CR is no line break, and neither is U+2028, so those texts stay whole; U+200B is no
    // white space, so a line holding it is not blank.
    const std::vector<Case> cases{
        {"", {}},
        {" \t\n\r\n \u00A0\u2028", {}},
        {"a\nb", {"a\nb"}},
        {"a\n\nb", {"a", "b"}},
        {"a\n \t \nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "b"}},
        {"a\r\rb", {"a\r\rb"}},
        {"  a  \n\n\n\n  b  ", {"a", "b"}},
        {"a\n\n    b", {"a", "b"}},
        {"line one\n  indented two\n\n\n\nnext", {"line one\n  indented two", "next"}},
        {"\xEF\xBB\xBF"
         "first\n\nsecond",
         {"\xEF\xBB\xBF"
          "first",
          "second"}},
        {"a\n\u00A0\u00A0\nb", {"a", "b"}},
        {"a\n\u2028\nb", {"a", "b"}},
        {"a\n\u200B\nb", {"a\n\u200B\nb"}},
        {"a\u2028\u2028b", {"a\u2028\u2028b"}},
        {"x\n\n\n", {"x"}},
        {"inner  spaces\tstay", {"inner  spaces\tstay"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_prompts(c.text), c.expected) << "text: " << c.text;
    }
}

TEST(ParsePrompts, EditorFormRoundTrips) {
    const List prompts{"A red fox in snow", "City at night\n  with rain", "é 🚀"};
    const std::string text = format_prompts_for_editor(prompts);
    // Indentation inside a prompt survives, since only a prompt's ends are trimmed.
    EXPECT_EQ(text, "A red fox in snow\n\nCity at night\n  with rain\n\né 🚀");
    EXPECT_EQ(parse_prompts(text), prompts);
    EXPECT_EQ(format_prompts_for_editor({}), "");
}

TEST(PromptCount, SingularOnlyForOne) {
    for (const auto& [count, text] :
         std::vector<std::pair<int, std::string>>{{0, "0 prompts detected"},
                                                  {1, "1 prompt detected"},
                                                  {2, "2 prompts detected"},
                                                  {1000, "1000 prompts detected"}}) {
        EXPECT_EQ(format_prompt_count(count), text);
        // Both formats give the same text at every count here.
        EXPECT_EQ(format_prompt_count_status(count), text);
    }
}

}  // namespace
}  // namespace orvanta
