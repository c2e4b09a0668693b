/*
 * Reads a stored canvas size and checks that a canvas can have it. The parser consumes the view
 * from the front, so each step starts where the last one stopped.
 */
#include "app/commands/canvas_size_text.h"

#include <cctype>
#include <charconv>

#include "platform/gfx/image.h"

namespace kestrava {

namespace {

// A decimal integer as "%d" reads one: white space, a sign, digits; the rest stays in `text`.
std::optional<int32_t> TakeInt(std::string_view& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    // std::from_chars accepts a minus but no plus, so a plus is skipped by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    return value;
}

}  // namespace

std::optional<SizeI> ParseResolution(std::string_view text) {
    const std::optional<int32_t> width = TakeInt(text);
    // "1280x720" leaves "x720" here; "1280 x720" leaves a space in front and is refused.
    if (!width || text.empty() || text.front() != 'x') return std::nullopt;
    text.remove_prefix(1);
    const std::optional<int32_t> height = TakeInt(text);
    if (!height) return std::nullopt;
    return SizeI{*width, *height};
}

bool IsCanvasSize(int32_t width, int32_t height) {
    return width > 0 && height > 0 && platform::gfx::Surface::WithinLimits(width, height);
}

}  // namespace kestrava
