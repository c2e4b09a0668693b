#include "base/page_address.h"

#include <gtest/gtest.h>

TEST(PageAddress, KeysInUserInfoQueryFragmentAndLongPathPartsAreMaskedTheRestKept) {
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://example.com/overlay/index.html", "https://example.com/overlay/index.html"},
        {"https://user:secret@example.com/page", "https://****@example.com/page"},
        {"https://example.com/alert-box/v3/3F9A0C1B77E24D5A9E11", "https://example.com/alert-box/v3/****"},
        {"https://example.com/widget?token=abc123&theme=dark", "https://example.com/widget?token=****&theme=****"},
        {"https://example.com/w?abcdef#key=zz&x", "https://example.com/w?****#key=****&****"},
        {"https://example.com/w?empty=&&a", "https://example.com/w?empty=&&****"},
        {"https://example.com/a-rather-long-path-part-without-digits/",
         "https://example.com/a-rather-long-path-part-without-digits/"},
        {"https://ex@mple.com@host.org:8080/", "https://****@host.org:8080/"},
        {"file:///home/me/page.html", "file:///home/me/page.html"},
        {"data:text/html,<p>hi</p>", "data:text/html,<p>hi</p>"},
        {"", ""},
        {"https://", "https://"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskPageAddress(c.url), c.logged) << c.url;
}
