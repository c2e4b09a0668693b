/*
 * Works out what a tip's notification shows. The amount is parsed from the chat's digits, the
 * first active provider's rules are searched with it, and the chosen rule's text and image are
 * turned into the final sentence and a picture path. The provider and rule come back as pointers
 * into the caller's containers, so those must outlive them unchanged.
 */
#include "app/tip_rules.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "base/text.h"

namespace kestrava {

const NotifyProvider* FirstActiveProvider(const NotifyProviderMap& providers) {
    for (const auto& [number, provider] : providers)
        if (provider.active) return &provider;
    return nullptr;
}

// The list may be in any order. With rules for 10, 50, 50 and 100, a tip of 70 takes the second
// 50, because >= lets a later equal rule win.
const NotifyRule* ChooseTipRule(const std::vector<NotifyRule>& rules, uint32_t amount) {
    const NotifyRule* chosen = nullptr;
    for (const NotifyRule& rule : rules)
        if (rule.amount <= amount && (!chosen || rule.amount >= chosen->amount)) chosen = &rule;
    return chosen;
}

uint32_t TipAmount(std::string_view digits) {
    constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
    uint64_t amount = 0;
    for (const char c : digits) {
        // "12.50" gives 12, and "-5" gives 0.
        if (c < '0' || c > '9') break;
        // Capping at one above the largest result on each step keeps the 64-bit product from
        // overflowing, however many digits follow.
        amount = std::min(amount * 10 + uint64_t(c - '0'), kLargest + 1);
    }
    return uint32_t(std::min(amount, kLargest));
}

namespace {

void ReplaceFirst(std::string& text, std::string_view token, std::string_view by) {
    const size_t at = text.find(token);
    if (at != std::string::npos) text.replace(at, token.size(), by);
}

bool IsFile(const std::filesystem::path& path) {
    // With the error_code, a path that can't be examined counts as no file and does not throw.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// The folder's file named `name` in any letter case; empty when there is none.
std::filesystem::path FindIgnoringCase(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    // An error while opening or advancing the listing ends the search as if nothing was found.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (text::EqualsIgnoreCase(it->path().filename().string(), name) && IsFile(it->path())) return it->path();
    return {};
}

}  // namespace

std::string TipText(std::string text, std::string_view nick, std::string_view amountText) {
    ReplaceFirst(text, "$NICK", nick);
    ReplaceFirst(text, "$AMOUNT", amountText);
    return text;
}

std::string DefaultTipPicture(const std::string& dataFolder, int number) {
    return dataFolder + "/img0" + std::to_string(number) + ".gif";
}

std::string TipPicture(const std::string& image, const std::string& dataFolder) {
    if (IsFile(image)) return image;
    if (!image.empty() && !dataFolder.empty()) {
        // The exact spelling is tried before the folder is searched, so it wins over a file
        // differing only in case.
        const std::filesystem::path named = dataFolder + "/" + image + ".gif";
        if (IsFile(named)) return named.string();
        // Only a bare name is looked for in other letter cases: a name with folders in it is a path.
        if (image.find('/') == std::string::npos) {
            const std::filesystem::path found = FindIgnoringCase(dataFolder, image + ".gif");
            if (!found.empty()) return found.string();
        }
    }
    return DefaultTipPicture(dataFolder);
}

}  // namespace kestrava
