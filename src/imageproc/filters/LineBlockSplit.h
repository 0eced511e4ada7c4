// How the lines of an image are cut into blocks that could be processed side by side. Any thread may ask.
#pragma once

#include <cstdint>

#include "foundation/UsageInfo.h"

namespace ox {

class CLineBlockSplit {
public:
    CLineBlockSplit(std::uint32_t blockCount, std::uint32_t linesPerBlock, std::uint32_t lastBlockLines)
        : m_blockCount(blockCount), m_linesPerBlock(linesPerBlock), m_lastBlockLines(lastBlockLines) {}

    std::uint32_t GetBlockCount() const { return m_blockCount; }
    std::uint32_t GetLinesPerBlock() const { return m_linesPerBlock; }
    std::uint32_t GetLineCount(int block) const {
        return block < static_cast<int>(m_blockCount) - 1 ? m_linesPerBlock : m_lastBlockLines;
    }

private:
    std::uint32_t m_blockCount;
    std::uint32_t m_linesPerBlock;
    std::uint32_t m_lastBlockLines;
};

class ParallelExecutionHelper {
public:
    static ParallelExecutionHelper& Instance();

    // Always one block: each camera processes its images on a thread of its own already.
    CLineBlockSplit GetLineBlockSplit(std::uint32_t /*width*/, std::uint32_t height) const {
        return {1, height, height};
    }

private:
    ParallelExecutionHelper() = default;

    USAGE(ParallelExecutionHelper)
};

// Calls process(firstLine, lineCount) for each block of an image, from the top.
template <class Process>
void forEachLineBlock(int width, int height, const Process& process) {
    const CLineBlockSplit split = ParallelExecutionHelper::Instance().GetLineBlockSplit(width, height);
    for (int block = 0; block < static_cast<int>(split.GetBlockCount()); ++block) {
        process(block * static_cast<int>(split.GetLinesPerBlock()), static_cast<int>(split.GetLineCount(block)));
    }
}

}  // namespace ox
