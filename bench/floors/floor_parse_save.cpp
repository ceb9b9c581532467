// The floor of a command-line run: a program that links only the XML parser. With --version
// it prints a line and ends; with IN OUT it parses IN and writes the same elements back to OUT
// through a temporary file and a rename, as a save must. With --sync before IN it also makes
// the save durable as the program does: the file synced before the rename, the folder after.
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Values are kept as short fixed strings: the floor allocates nothing per element.
struct Element {
  bool note = false;
  char delka[12] = {};
  char vyska[8] = {};
};

void copy(char* to, std::size_t size, const char* from) { std::strncpy(to, from, size - 1); }

struct Parsed {
  std::string takt;
  std::vector<Element> elements;
  int depth = 0;
};

void on_start(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto& p = *static_cast<Parsed*>(data);
  if (p.depth++ == 0) {
    for (int i = 0; attrs[i]; i += 2)
      if (std::strcmp(attrs[i], "takt") == 0) p.takt = attrs[i + 1];
    return;
  }
  Element& e = p.elements.emplace_back();
  e.note = name[0] == 'n';
  for (int i = 0; attrs[i]; i += 2) {
    if (std::strcmp(attrs[i], "delka") == 0) copy(e.delka, sizeof e.delka, attrs[i + 1]);
    if (std::strcmp(attrs[i], "vyska") == 0) copy(e.vyska, sizeof e.vyska, attrs[i + 1]);
  }
}

void on_end(void* data, const XML_Char*) { --static_cast<Parsed*>(data)->depth; }

bool read_all(const char* path, std::string& out) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return false;
  char buf[1 << 16];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("floor 1");
    return 0;
  }
  const bool sync = argc == 4 && std::strcmp(argv[1], "--sync") == 0;
  if (sync) {
    --argc;
    ++argv;
  }
  if (argc != 3) return 2;
  std::string text;
  if (!read_all(argv[1], text)) return 1;
  Parsed parsed;
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(parser, &parsed);
  XML_SetElementHandler(parser, on_start, on_end);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != 0;
  XML_ParserFree(parser);
  if (!ok) return 1;

  std::string out;
  out.reserve(text.size() + 64);
  out.append("<skladba takt=\"").append(parsed.takt).append("\">\n");
  for (const Element& e : parsed.elements) {
    out.append(e.note ? "  <nota delka=\"" : "  <pomlka delka=\"").append(e.delka);
    if (e.note) out.append("\" vyska=\"").append(e.vyska);
    out.append("\"/>\n");
  }
  out.append("</skladba>\n");
  const std::string tmp = std::string(argv[2]) + ".tmp";
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return 1;
  bool written = write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size());
  if (sync) written = written && fsync(fd) == 0;
  close(fd);
  if (!written || rename(tmp.c_str(), argv[2]) != 0) return 1;
  if (sync) {
    std::string folder = argv[2];
    const auto slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || fsync(dir) != 0) return 1;
    close(dir);
  }
  return 0;
}
