/*
 * Checks CssSelector::compile on source text alone. Accepted CSS keeps its exact text and is not
 * marked XPath. Malformed or unsupported input is refused with a reason that names the 1-based
 * character position. A selector is capped at 64 compound selectors.
 */
#include <gtest/gtest.h>

#include <string>

#include "html/css_selector.h"

namespace nc {
namespace {

TEST(CssSelectorParseTest, AcceptsTheSelectorsPeopleWrite) {
  // The accepted forms include spaces inside attribute brackets, UTF-8 class names and values, an
  // escaped quote inside a quoted value, and upper-case names.
  const char* valid[] = {
      "div",
      "*",
      "#list",
      ".a.b.c",
      "dl#list.chapter-list[class]",
      "a[href]",
      "[a=v]",
      "[a=\"v w\"]",
      "[a='v']",
      "[a~=v]",
      "[a|=v]",
      "[a^=/book/]",
      "[a$=.html]",
      "[a*=v]",
      "[ a = v ]",
      "ul > li a",
      "div>p",
      "a, b",
      " a , b ",
      "p.正文",
      "[title*=悍刀]",
      "[a=\"q\\\"q\"]",
      "*.x > *[y]",
      "DIV#Main",
  };
  for (const char* text : valid) {
    Result<CssSelector> selector = CssSelector::compile(text);
    EXPECT_TRUE(selector.isOk()) << text << ": " << selector.reason();
    if (selector.isOk()) {
      EXPECT_FALSE(selector->isXPath()) << text;
      // text() returns the input verbatim, leading and trailing spaces included, as in " a , b ".
      EXPECT_EQ(selector->text(), text);
    }
  }
}

TEST(CssSelectorParseTest, RefusesOtherTextNamingThePosition) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // Positions count characters from 1; at the end of the input they point one past it, as "   "
  // gives 4. In "p.类 !" the '!' is the fifth character but the seventh byte, because 类 takes three
  // bytes.
  const Case cases[] = {
      {"", "expected a selector at position 1"},
      {"   ", "expected a selector at position 4"},
      {"div,", "expected a selector at position 5"},
      {",div", "expected a selector at position 1"},
      {"a,,b", "expected a selector at position 3"},
      {"div >", "expected a selector at position 6"},
      {"div > > p", "unexpected '>' at position 7"},
      {"div + p", "unsupported combinator '+' at position 5"},
      {"h1 ~ p", "unsupported combinator '~' at position 4"},
      {"a:hover", "unsupported pseudo-class ':hover' at position 2"},
      {"dd:nth-child(2)", "unsupported pseudo-class ':nth-child' at position 3"},
      {"#", "expected a name after '#' at position 2"},
      {"div.", "expected a name after '.' at position 5"},
      {"[href", "unclosed attribute selector at position 1"},
      {"a[href='x]", "unclosed string at position 8"},
      {"a[=x]", "expected an attribute name at position 3"},
      {"a[href^x]", "expected '=' after '^' at position 8"},
      {"a[href=]", "expected a value at position 8"},
      {"a[href=x y]", "unexpected 'y' at position 10"},
      {"a[href!=x]", "unexpected '!' at position 7"},
      {"div)", "unexpected ')' at position 4"},
      {"p.类 !", "unexpected '!' at position 5"},  // positions count characters, not bytes
      {"a\\:b", "unexpected '\\' at position 2"},
  };
  for (const Case& c : cases) {
    Result<CssSelector> selector = CssSelector::compile(c.text);
    // ASSERT stops the case before reason() would be read from a successful result.
    ASSERT_FALSE(selector.isOk()) << c.text;
    EXPECT_EQ(selector.reason(), c.reason) << c.text;
  }
}

TEST(CssSelectorParseTest, BoundsTheNumberOfParts) {
  std::string longest;
  // Sixty-four "a " pieces make 64 descendant-chained compound selectors, exactly the cap. The
  // extra "a" below makes 65.
  for (int i = 0; i < 64; ++i) longest += "a ";
  EXPECT_TRUE(CssSelector::compile(longest).isOk());
  Result<CssSelector> tooLong = CssSelector::compile(longest + "a");
  ASSERT_FALSE(tooLong.isOk());
  EXPECT_EQ(tooLong.reason(), "more than 64 compound selectors");
}

}  // namespace
}  // namespace nc
