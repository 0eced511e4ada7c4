/*
 * Moves values of a fixed width into and out of 32-bit words by counting the bits still unused in
 * the current word. Pack and Unpack each restart that count, so no state passes from one call to
 * the next.
 */
#include "imageproc/filters/BitAlign.h"

namespace ox {

void CBitAlign::Pack(const std::vector<std::uint32_t>& values, std::uint32_t width, std::vector<std::uint32_t>& words) {
    std::uint32_t accumulator = 0;
    m_freeBits = m_wordWidth;
    for (const std::uint32_t value : values) {
        accumulator |= (value & Mask(m_freeBits)) << (m_wordWidth - m_freeBits);
        if (width >= m_freeBits) {
            // With width 12, the third value finds 8 bits free: its low 8 complete the word, its
            // upper 4 open the next, and 28 stay free.
            words.push_back(accumulator);
            m_bitsLeft = width - m_freeBits;
            accumulator = m_bitsLeft == 0 ? 0 : value >> m_freeBits;
            m_freeBits = m_wordWidth - m_bitsLeft;
        } else {
            m_freeBits -= width;
        }
    }
    words.push_back(accumulator);
}

void CBitAlign::Unpack(const std::vector<std::uint32_t>& words, std::vector<std::uint32_t>& values, std::uint32_t width,
                       std::uint32_t count) {
    std::size_t word = 0;
    m_freeBits = m_wordWidth;
    std::uint32_t produced = 0;
    while (produced < count && word < words.size()) {
        std::uint32_t value = 0;
        if (width < m_freeBits) {
            value = (words[word] >> (m_wordWidth - m_freeBits)) & Mask(width);
            m_freeBits -= width;
        } else {
            value = words[word] >> (m_wordWidth - m_freeBits);
            // A value that ends exactly at a word's end is kept only if another word follows.
            // Pack's extra last word provides it: eight 12-bit values come back from 4 words.
            if (++word == words.size()) {
                break;
            }
            m_bitsLeft = width - m_freeBits;
            if (m_bitsLeft > 0) {
                value |= (words[word] & Mask(m_bitsLeft)) << m_freeBits;
            }
            m_freeBits = m_wordWidth - m_bitsLeft;
        }
        values.push_back(value);
        ++produced;
    }
}

}  // namespace ox
