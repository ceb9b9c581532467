#pragma once

#include <functional>
#include <string>

// For tests only: seams in the save path.
namespace ruvy::detail {

// The path a file system without unnamed files takes.
extern bool g_named_temporary_only;

// Asked before every write of a save's bytes, with the path as given: an errno makes that
// write fail as the system would (ENOSPC for a full disk), 0 lets it through.
extern std::function<int(const std::string& path)> g_write_error;

// Runs between giving the new file its temporary name and renaming it over the old one.
extern std::function<void()> g_before_rename;

}  // namespace ruvy::detail
