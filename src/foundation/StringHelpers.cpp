#include "foundation/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace ox {
namespace {

bool inSet(const std::string& set, char c) {
    return set.find(c) != std::string::npos;
}

}  // namespace

std::size_t split(const std::string& text, const std::string& separators, std::vector<std::string>& pieces) {
    pieces.clear();
    std::size_t begin = text.find_first_not_of(separators);
    while (begin != std::string::npos) {
        const std::size_t end = text.find_first_of(separators, begin);
        pieces.push_back(text.substr(begin, end - begin));
        begin = text.find_first_not_of(separators, end);
    }
    return pieces.size();
}

std::size_t replaceChars(std::string& text, const std::string& set, char replacement) {
    std::size_t replaced = 0;
    for (char& c : text) {
        if (inSet(set, c)) {
            c = replacement;
            ++replaced;
        }
    }
    return replaced;
}

std::size_t removeChars(std::string& text, const std::string& set) {
    return std::erase_if(text, [&](char c) { return inSet(set, c); });
}

int compareNoCase(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const int upperA = std::toupper(static_cast<unsigned char>(a[i]));
        const int upperB = std::toupper(static_cast<unsigned char>(b[i]));
        if (upperA != upperB) {
            return upperA > upperB ? 1 : -1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() > b.size() ? 1 : -1;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && compareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

void bitsToString(std::string& out, const std::uint32_t* value, const std::string& separator, char one, char zero,
                  std::size_t groupSize, bool skipLeadingZeros) {
    out.clear();
    for (int bit = 31; bit >= 0; --bit) {
        if ((*value >> bit) & 1U) {
            out += one;
        } else if (!out.empty() || !skipLeadingZeros) {
            out += zero;
        }
    }
    for (std::size_t length = out.size(); length > groupSize;) {
        length -= groupSize;
        out.insert(length, separator);
    }
}

void sortUnique(std::vector<std::string>& list) {
    std::ranges::sort(list);
    const auto duplicates = std::ranges::unique(list);
    list.erase(duplicates.begin(), duplicates.end());
}

std::size_t trimLeft(std::string& text, const std::string& set) {
    const std::size_t first = std::min(text.size(), text.find_first_not_of(set));
    text.erase(0, first);
    return first;
}

std::size_t trimRight(std::string& text, const std::string& set) {
    const std::size_t last = text.find_last_not_of(set);
    const std::size_t kept = last == std::string::npos ? 0 : last + 1;
    const std::size_t removed = text.size() - kept;
    text.erase(kept);
    return removed;
}

}  // namespace ox
