// Writing values. The functions that get a handle take the lock themselves and run the change handlers.
#pragma once

#include <span>

#include "platform/properties/internal/Component.h"

namespace ox::props {

enum class Writer { Owner, Application };

struct Write {
    ValueArray values;
    int first = 0;
    WriteMode mode = WriteMode::Values;
    std::span<const TaggedValue> sizes;  // of binary values
};

void writeValues(CompHandle handle, const Write& write, Writer writer);
// Everything of an application's write but the storing.
void vetWrite(CompHandle handle, const Write& write);
void setValueCount(CompHandle handle, std::size_t count);

// 0, or the code with which the limits refuse the value.
int checkLimits(const Component& property, const Value& value);

}  // namespace ox::props
