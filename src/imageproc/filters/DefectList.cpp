/*
 * Turns a defect list into its byte record and back. Both directions treat the positions as a flat
 * sequence x, y, x, y and leave the bit layout to CBitAlign.
 */
#include "imageproc/filters/DefectList.h"

#include "imageproc/filters/BitAlign.h"
#include "imageproc/filters/StoredBytes.h"

namespace ox {

namespace {

constexpr std::size_t kCountOffset = 2;
constexpr std::size_t kWordBytes = 4;

}  // namespace

std::vector<std::uint8_t> buildDefectListRecord(const DefectList& list) {
    std::vector<std::uint32_t> values;
    values.reserve(2 * list.size());
    for (const DefectPosition& position : list) {
        values.push_back(position.x);
        values.push_back(position.y);
    }
    std::vector<std::uint32_t> words;
    CBitAlign().Pack(values, kDefectValueWidth, words);

    std::vector<std::uint8_t> record;
    appendU16(record, static_cast<std::uint16_t>(kDefectValueWidth));
    appendU16(record, static_cast<std::uint16_t>(values.size()));
    // Zero-fills from the 4 bytes written so far to the full head, so that the words start at
    // offset 16.
    record.resize(kDefectRecordHeadSize, 0);
    for (const std::uint32_t word : words) {
        appendU32(record, word);
    }
    return record;
}

std::optional<ParsedDefectList> parseDefectListRecord(std::span<const std::uint8_t> record) {
    const StoredBytesReader reader(record);
    // Even an empty list yields one word, hence 20 bytes, so a bare head is no record. Past this
    // test the count can be read.
    if (record.size() <= kDefectRecordHeadSize) {
        return std::nullopt;
    }
    const std::uint16_t count = *reader.u16(kCountOffset);
    // The division drops a trailing part of a word, which keeps each read below in range.
    std::vector<std::uint32_t> words((record.size() - kDefectRecordHeadSize) / kWordBytes);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = *reader.u32(kDefectRecordHeadSize + kWordBytes * i);
    }
    std::vector<std::uint32_t> values;
    CBitAlign().Unpack(words, values, kDefectValueWidth, count);

    ParsedDefectList parsed;
    parsed.complete = values.size() == count;
    // Steps by pairs, so an x without its y is left out.
    for (std::size_t i = 1; i < values.size(); i += 2) {
        parsed.positions.push_back({values[i - 1], values[i]});
    }
    return parsed;
}

}  // namespace ox
