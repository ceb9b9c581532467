#pragma once

// For tests only: the path a file system without unnamed files takes.
namespace ruvy::detail {

extern bool g_named_temporary_only;

}  // namespace ruvy::detail
