#include "base/params.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

using capture::CollectionRange;
using capture::IParam;
using capture::IParams;

namespace {

std::string ThrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const CKVExcept& e) {
        return e.Message();
    }
    return "(nothing thrown)";
}

IParams ThreeParams() {
    IParams set;
    set.getParam("a")->setInt(1);
    set.getParam("b")->setFloat(2.5f);
    set.getParam("c")->setString("three");
    return set;
}

}  // namespace

TEST(IParam, NewParameterDefaults) {
    IParam p("width");
    EXPECT_STREQ(p.getName(), "width");
    EXPECT_EQ(p.getType(), IParam::kNone);
    EXPECT_EQ(p.getSize(), 0);
    int32_t mn = 0, mx = 0, st = 0;
    p.getRange(mn, mx, st);
    EXPECT_EQ(mn, INT_MIN);
    EXPECT_EQ(mx, INT_MAX);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(ThrownText([] { IParam bad(static_cast<const char*>(nullptr)); }),
              "IParam constructor called with NULL name.");
}

TEST(IParam, SettersSetTypeAndSize) {
    IParam p("x");
    p.setInt(-5);
    EXPECT_EQ(p.getType(), IParam::kInt);
    EXPECT_EQ(p.getSize(), 4);
    p.setRange(0, 10, 2);  // advisory only
    p.setInt(50);
    int32_t i = 0;
    p.getInt(i);
    EXPECT_EQ(i, 50);

    p.setFloat(1.5f);
    float f = 0;
    p.getFloat(f);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(p.getSize(), 4);

    p.setString("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(p.getType(), IParam::kString);
    EXPECT_EQ(p.getSize(), 5);  // bytes of UTF-8
    p.setString(static_cast<const char*>(nullptr));
    std::string s = "old";
    p.getString(s);
    EXPECT_EQ(s, "");

    p.setList({"a", "b", "c"});
    EXPECT_EQ(p.getType(), IParam::kList);
    EXPECT_EQ(p.getSize(), 3);
    capture::StringList list;
    p.getList(list);
    EXPECT_EQ(list, (capture::StringList{"a", "b", "c"}));
}

TEST(IParam, GetValueNeverWritesPastTheBuffer) {
    IParam p("t");
    p.setString("ab\xC3\xA9");  // 4 bytes, the last two one character
    struct Case { int32_t length; int32_t result; const char* text; } cases[] = {
        {5, 0, "ab\xC3\xA9"},
        {10, 0, "ab\xC3\xA9"},
        {4, 5, "ab"},   // cut before the split character, reported with the size needed
        {3, 5, "ab"},
        {2, 5, "a"},
        {1, 5, ""},
    };
    for (const auto& c : cases) {
        char buffer[12];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(p.getValue(buffer, c.length), c.result) << c.length;
        EXPECT_STREQ(buffer, c.text) << c.length;
        for (size_t i = static_cast<size_t>(c.length); i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 'X') << "byte " << i << " written with length " << c.length;
    }
    char one = 'X';
    EXPECT_EQ(p.getValue(&one, 0), 0);
    EXPECT_EQ(p.getValue(&one, -3), -3);
    EXPECT_EQ(one, 'X');
    EXPECT_EQ(ThrownText([&] { p.getValue(nullptr, 10); }), "IParam::getValue() : invalid parameter");
}

TEST(IParam, IsEqualTable) {
    auto make = [](auto setter) {
        IParam p("p");
        setter(p);
        return p;
    };
    IParam intOne = make([](IParam& p) { p.setInt(1); });
    IParam floatSameBits = make([](IParam& p) { p.setFloat(std::bit_cast<float>(1u)); });
    IParam plusZero = make([](IParam& p) { p.setFloat(0.0f); });
    IParam minusZero = make([](IParam& p) { p.setFloat(-0.0f); });
    IParam otherName = make([](IParam& p) { p.setInt(1); });
    IParam list1 = make([](IParam& p) { p.setList({"a", "b"}); });
    IParam list2 = make([](IParam& p) { p.setList({"a", "b"}); });
    IParam list3 = make([](IParam& p) { p.setList({"b", "a"}); });
    IParam str1 = make([](IParam& p) { p.setString("x"); });
    IParam str2 = make([](IParam& p) { p.setString("X"); });
    IParam none1("n"), none2("m");
    struct Case { const IParam& a; const IParam& b; bool equal; const char* why; } cases[] = {
        {intOne, intOne, true, "same object"},
        {intOne, floatSameBits, false, "types differ"},
        {plusZero, minusZero, false, "bits differ"},
        {intOne, otherName, true, "names are not compared"},
        {list1, list2, true, "same list"},
        {list1, list3, false, "order counts"},
        {str1, str2, false, "strings compare exactly"},
        {none1, none2, true, "two empty parameters"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.isEqual(c.b), c.equal) << c.why;
}

TEST(IParam, AssignFromStringKeepsTheValueWord) {
    IParam target("target");
    target.setInt(77);
    IParam source("Source");
    source.setString("text");
    source.setRange(1, 2, 3);
    target.assign(source);
    EXPECT_STREQ(target.getName(), "Source");
    EXPECT_EQ(target.getType(), IParam::kString);
    int32_t word = 0, mn, mx, st;
    target.getInt(word);
    EXPECT_EQ(word, 77);
    target.getRange(mn, mx, st);
    EXPECT_EQ(mn * 100 + mx * 10 + st, 123);

    IParam number("n");
    number.setInt(9);
    target.assign(number);  // a number copies the word and keeps the old string
    target.getInt(word);
    EXPECT_EQ(word, 9);
    std::string s;
    target.getString(s);
    EXPECT_EQ(s, "text");

    target.assign(target);
    EXPECT_STREQ(target.getName(), "n");
}

TEST(IParams, GetParamFindsWithoutCaseOrCreates) {
    IParams set;
    set.getParam("interval")->setInt(5);
    IParam* found = set.getParam("Interval");
    EXPECT_EQ(found->getType(), IParam::kInt);
    EXPECT_EQ(set.size(), 1);
    IParam* created = set.getParam("images");
    EXPECT_EQ(created->getType(), IParam::kNone);
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ(ThrownText([&] { set.getParam(static_cast<const char*>(nullptr)); }),
              "IParam accessed by NULL name");
}

TEST(IParams, SharedCursorAcrossGetParamAndNestedWalks) {
    IParams set = ThreeParams();
    set.getParam("d")->setInt(4);
    // getParam walks with the same cursor: after finding "b" the cursor stands behind it
    EXPECT_STREQ(set.first()->getName(), "a");
    set.getParam("B");
    EXPECT_STREQ(set.next()->getName(), "c");
    // a nested walk moves the outer walk's cursor to the end
    EXPECT_STREQ(set.first()->getName(), "a");
    for (IParam* p = set.first(); p; p = set.next()) {
    }
    EXPECT_EQ(set.next(), nullptr);
    EXPECT_EQ(set.next(), nullptr);  // stays at the end
    // a range is immune to the cursor
    std::string names;
    for (IParam* p : CollectionRange(set)) {
        names += p->getName();
        set.getParam("a");
    }
    EXPECT_EQ(names, "abcd");
}

TEST(IParams, RangeCountIsFixedWhenMade) {
    IParams set = ThreeParams();
    CollectionRange range(set);
    set.getParam("new");
    EXPECT_EQ(range.count(), 3);
    int n = 0;
    for (IParam* p : range) n += p ? 1 : 0;
    EXPECT_EQ(n, 3);
}

TEST(ICollection, IndexingSwapRemoveClear) {
    IParams set = ThreeParams();
    EXPECT_EQ(set.first(), set.at(0));
    for (int32_t bad : {-1, 3, INT_MIN}) {
        EXPECT_EQ(ThrownText([&] { set.at(bad); }), "ICollection: trying to access out of bounds element")
            << bad;
        const IParams& constSet = set;
        EXPECT_EQ(ThrownText([&] { constSet.at(bad); }),
                  "ICollection: trying to access out of bounds element");
    }
    set.swap(0, 2);
    EXPECT_STREQ(set.at(0)->getName(), "c");
    EXPECT_STREQ(set.at(2)->getName(), "a");
    set.swap(0, 3);   // ignored
    set.swap(-1, 0);  // ignored
    EXPECT_STREQ(set.at(0)->getName(), "c");
    set.remove(1);
    EXPECT_EQ(set.size(), 2);
    EXPECT_STREQ(set.at(1)->getName(), "a");
    set.remove(2);  // ignored
    set.remove(-1);
    EXPECT_EQ(set.size(), 2);
    set.clear();
    EXPECT_EQ(set.size(), 0);
    EXPECT_EQ(set.first(), nullptr);
    EXPECT_EQ(set.next(), nullptr);
}

TEST(IParams, CopyIsDeep) {
    IParams source = ThreeParams();
    source.getParam("list")->setList({"x", "y"});
    IParams target;
    target.getParam("old")->setInt(1);
    target.copy(source);
    ASSERT_EQ(target.size(), 4);
    for (int32_t i = 0; i < source.size(); ++i) {
        EXPECT_NE(target.at(i), source.at(i));
        EXPECT_STREQ(target.at(i)->getName(), source.at(i)->getName());
        EXPECT_TRUE(target.at(i)->isEqual(*source.at(i)));
    }
    source.getParam("c")->setString("changed");
    std::string s;
    target.getParam("c")->getString(s);
    EXPECT_EQ(s, "three");
    target.copy(target);
    EXPECT_EQ(target.size(), 4);
}
