#pragma once

#include <array>
#include <utility>

namespace zenthra {

// The table whose entry i is entry.operator()<i>().
template <int kSize>
constexpr auto MakeTable(auto entry) {
  return [&]<int... kIndex>(std::integer_sequence<int, kIndex...>) {
    return std::array<decltype(entry.template operator()<0>()), kSize>{
        entry.template operator()<kIndex>()...};
  }
  (std::make_integer_sequence<int, kSize>{});
}

}  // namespace zenthra
