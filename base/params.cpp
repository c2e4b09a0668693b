/*
 * Builds deep copy and find-or-create on the collection's add and its first/next walk.
 */
#include "base/params.h"

#include "base/text.h"

namespace capture {

IParams& IParams::copy(const IParams& other) {
    // Without this test, clear() would empty the source before it is copied.
    if (this == &other) return *this;
    clear();
    for (int32_t i = 0; i < other.size(); ++i) {
        // The empty name is a placeholder that assign replaces.
        auto param = std::make_unique<IParam>("");
        param->assign(*other.at(i));
        add(std::move(param));
    }
    return *this;
}

IParam* IParams::getParam(const char* name) {
    if (!name) throw CKVExcept("IParam accessed by NULL name");
    for (IParam* param = first(); param; param = next())
        if (text::EqualsIgnoreCase(param->getName(), name)) return param;
    return add(std::make_unique<IParam>(name));
}

}  // namespace capture
