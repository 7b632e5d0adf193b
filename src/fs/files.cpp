#include "fs/files.hpp"

#include "error.hpp"

namespace morvane::fs {

std::string read_text(const stdfs::path&) { throw Error("read_text is not implemented yet"); }
void write_text(const stdfs::path&, std::string_view) { throw Error("write_text is not implemented yet"); }
stdfs::path resolve(const stdfs::path&) { throw Error("resolve is not implemented yet"); }
bool exists(const stdfs::path&) { throw Error("exists is not implemented yet"); }
stdfs::path data_dir() { throw Error("data_dir is not implemented yet"); }

}  // namespace morvane::fs
