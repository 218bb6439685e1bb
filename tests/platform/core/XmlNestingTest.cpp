/*
 * Checks the scan that finds the first XML element nested deeper than a limit and returns its
 * line, or 0 if there is none. Small texts with a limit of 2 show which markup counts as nesting,
 * and generated texts then try the shared default limit from both sides.
 */
#include "platform/core/XmlNesting.h"

#include <gtest/gtest.h>

#include <string>

using Brenmor::Core::FindXmlTooDeep;
using Brenmor::Core::kMaxNestingDepth;

namespace {

// iLevels elements nested, one opening tag per line.
std::string Nested(int iLevels)
{
    std::string sText;
    // One line break per opening tag puts the element of depth k on line k, so an expected line
    // can be read straight from the depth.
    for (int i = 0; i < iLevels; ++i)
        sText += "<e a=\"1\">\n";
    for (int i = 0; i < iLevels; ++i)
        sText += "</e>";
    return sText;
}

} // namespace

TEST(XmlNesting, CountsOnlyWhatTheParserWouldNest)
{
    // each row against a limit of 2 levels: the line of the first element past it, or 0
    struct Case {
        const char* pName;
        const char* pText;
        int iLine;
    };
    const Case cases[] = {
        {"two levels", "<a>\n<b></b>\n</a>", 0},
        {"three levels", "<a>\n<b>\n<c/>\n<c></c></b></a>", 4},
        {"self-closing opens nothing", "<a><b/><b/><b /></a>", 0},
        {"siblings do not add up", "<a><b></b><b></b><b></b></a>", 0},
        {"comment", "<a><!-- <b><c><d> --></a>", 0},
        {"comment over lines keeps the count", "<a><!--\n\n--><b>\n<c></c></b></a>", 4},
        {"CDATA", "<a><![CDATA[<b><c><d>]]></a>", 0},
        {"processing instruction", "<?xml version=\"1.0\"?><a><?pi <b><c> ?></a>", 0},
        {"doctype subset", "<!DOCTYPE a [ <!ELEMENT b (c)> <b><c> ]><a></a>", 0},
        {"quoted attribute value", "<a x=\"<b><c>\" y='<d><e>'></a>", 0},
        {"'>' inside a value", "<a x=\">\"><b><c/></b></a>", 0},
        {"'/>' inside a value does not close", "<a x=\"/>\"><b x='/'><c>\n</c></b></a>", 1},
        {"text is not a tag", "<a>1 > 0 and 2 > 1<b></b></a>", 0},
        {"unclosed comment ends the scan", "<a><!-- <b><c><d>", 0},
        {"unclosed tag ends the scan", "<a><b x=\"<c><d>", 0},
        {"stray closing tags go no lower than the top", "</a></a></a><a><b><c>", 1},
        {"deep after a return to the top", "<a><b></b></a>\n<a><b>\n<c>", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindXmlTooDeep(c.pText, 2), c.iLine) << c.pName;
}

TEST(XmlNesting, TheSharedBoundAtBothSides)
{
    EXPECT_EQ(FindXmlTooDeep(Nested(kMaxNestingDepth)), 0) << "the deepest accepted";
    EXPECT_EQ(FindXmlTooDeep(Nested(kMaxNestingDepth + 1)), kMaxNestingDepth + 1) << "one level more";
    EXPECT_EQ(FindXmlTooDeep(Nested(200000)), kMaxNestingDepth + 1) << "what once broke the parser";
}
