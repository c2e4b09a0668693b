#pragma once
// The settings of a source, layer, effect or renderer: an owning set of parameters with deep
// copy and find-or-create by name (compared without regard to case).
#include <string>

#include "base/collection.h"
#include "base/param.h"

namespace capture {

class IParams : public ICollection<IParam> {
public:
    IParams() = default;

    // Deep copy: clears this set, then adds a copy of every parameter of the other in order.
    // Copying a set onto itself does nothing.
    IParams& copy(const IParams& other);

    // The first parameter whose name equals the given one without regard to case, found by a
    // first/next walk (it moves the shared cursor); an absent name is added as a new type-0
    // parameter, so reading a parameter creates it. NULL throws.
    IParam* getParam(const char* name);
    IParam* getParam(const std::string& name) { return getParam(name.c_str()); }
};

}  // namespace capture
