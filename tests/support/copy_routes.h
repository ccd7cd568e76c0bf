#pragma once

#include <optional>

#include "pieces/chunk_mover.h"

namespace vrn::test {

// The two ways the engine tests copy, which must give the same bytes: the route the files'
// positions call for (inside the kernel), and the buffer, which a file the kernel refuses takes.
inline constexpr std::optional<ChunkRoute> kKernelRoute;
inline constexpr std::optional<ChunkRoute> kBufferRoute = ChunkRoute::Buffer;

}  // namespace vrn::test
