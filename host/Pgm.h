// Reads a binary PGM file ("P5") of 8 or 10 bits into a scene for a simulated camera.
#pragma once

#include <filesystem>

#include "simulator/Scene.h"

namespace oxsphere {

// Throws a HostError naming the file when it cannot be read or is not such a file.
ox::sim::Scene readPgm(const std::filesystem::path& file);

}  // namespace oxsphere
