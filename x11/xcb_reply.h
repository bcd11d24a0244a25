// What every xcb call here shares: its replies are malloc'd, owned once.
#pragma once

#include <cstdlib>
#include <memory>

namespace x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// An xcb reply or error, freed with its owner.
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

}  // namespace x11
