// Every value of a list and of the lists inside it as one text, to tell whether a load changed anything.
#pragma once

#include <string>

#include "foundation/CompAccess.h"

namespace ox::fuzz {

inline void describe(CCompAccess list, std::string& text) {
    for (const CCompAccess entry : list.children()) {
        text += entry.name();
        text += entry.isList() ? "{" : "=";
        if (entry.isList()) {
            describe(entry, text);
            text += "}";
        } else if (entry.type() != CompType::Method) {
            for (int i = 0; i < entry.valCount(); ++i) {
                text += entry.propReadFormatted({}, i);
                text += ",";
            }
        }
        text += ";";
    }
}

inline std::string describe(CCompAccess list) {
    std::string text;
    describe(list, text);
    return text;
}

}  // namespace ox::fuzz
