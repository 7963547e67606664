#include "Hdf5Structure.h"

#include "InputFile.h"

#include <cstring>
#include <vector>

namespace {

using Address = unsigned long long;
constexpr Address undefinedAddress = ~Address(0);

// What is read of the file: its bytes at an address (the base address
// added), each piece refused with what it is when it lies beyond the file.
struct Structure {
  const InputFile& file;
  Address base = 0;
  int offsets = 8, lengths = 8; // the sizes of addresses and of lengths
  std::string problem;
  int budget = 100000; // pieces read at most: a loop of addresses ends

  bool within(Address at, Address bytes, const std::string& what)
  {
    const Address size = Address(file.size());
    Address start;
    if (problem.empty() && (__builtin_add_overflow(at, base, &start) || start > size || bytes > size - start))
      problem = what + " lies beyond the file's " + std::to_string(size) + " bytes";
    return problem.empty();
  }
  bool read(Address at, size_t bytes, std::vector<unsigned char>& into, const std::string& what)
  {
    if (--budget < 0 && problem.empty())
      problem = "its root group's structure has no end";
    if (!within(at, bytes, what))
      return false;
    into.resize(bytes);
    std::string error;
    if (!readAt(file.fd(), (long long)(at + base), into.data(), bytes, error))
      problem = what + ": " + error;
    return problem.empty();
  }
};

Address number(const unsigned char* bytes, int width)
{
  Address n = 0;
  for (int i = width - 1; i >= 0; --i)
    n = n << 8 | bytes[i];
  return n;
}

bool signed4(const std::vector<unsigned char>& bytes, const char* signature)
{
  return bytes.size() >= 4 && std::memcmp(bytes.data(), signature, 4) == 0;
}

// Where a group's symbol table message says its B-tree and heap are.
struct SymbolTable {
  bool found = false;
  Address btree = 0, heap = 0;
};

// A version 1 object header, its continuations followed: each block
// within the file, each message within its block; its symbol table
// message, when asked for.
void checkObjectHeader(Structure& s, Address at, const std::string& what, SymbolTable* table = nullptr)
{
  std::vector<unsigned char> prefix;
  if (!s.read(at, 16, prefix, what + "'s object header"))
    return;
  if (prefix[0] != 1)
    return; // another version: the library's to read
  std::vector<std::pair<Address, Address>> blocks = {{at + 16, number(&prefix[8], 4)}};
  for (size_t b = 0; b < blocks.size() && s.problem.empty(); ++b) {
    std::vector<unsigned char> block;
    if (!s.read(blocks[b].first, size_t(blocks[b].second), block, what + "'s object header"))
      return;
    for (size_t m = 0; m + 8 <= block.size();) {
      const unsigned type = unsigned(number(&block[m], 2));
      const size_t size = size_t(number(&block[m + 2], 2));
      if (size > block.size() - m - 8) {
        s.problem = what + "'s object header: a message runs past its block";
        return;
      }
      const unsigned char* data = &block[m + 8];
      if (type == 0x10 && size >= size_t(s.offsets + s.lengths)) { // a continuation
        const Address next = number(data, s.offsets), length = number(data + s.offsets, s.lengths);
        if (!s.within(next, length, what + "'s object header's continuation"))
          return;
        blocks.emplace_back(next, length);
      }
      if (type == 0x11 && size >= size_t(2 * s.offsets) && table) // a symbol table
        *table = {true, number(data, s.offsets), number(data + s.offsets, s.offsets)};
      m += 8 + size;
    }
  }
}

// A group's B-tree node and what lies below it: nodes, symbol nodes and
// their entries, each name an offset into the heap's data.
void checkGroupNode(Structure& s, Address at, Address heapBytes, int depth)
{
  const int o = s.offsets, l = s.lengths;
  std::vector<unsigned char> node;
  if (depth > 64) {
    s.problem = "its root group's B-tree is deeper than any";
    return;
  }
  if (!s.read(at, size_t(8 + 2 * o), node, "a node of its root group's B-tree"))
    return;
  if (!signed4(node, "TREE") || node[4] != 0) {
    s.problem = "a node of its root group's B-tree is not a group's node";
    return;
  }
  const int level = node[5];
  const size_t entries = size_t(number(&node[6], 2));
  std::vector<unsigned char> keys;
  if (!s.read(at + 8 + 2 * Address(o), entries * size_t(o + l) + size_t(l), keys, "a node of its root group's B-tree"))
    return;
  for (size_t e = 0; e <= entries; ++e)
    if (number(&keys[e * size_t(o + l)], l) >= heapBytes && heapBytes > 0 && e > 0) {
      s.problem = "a key of its root group's B-tree lies beyond its heap";
      return;
    }
  for (size_t e = 0; e < entries && s.problem.empty(); ++e) {
    const Address child = number(&keys[e * size_t(o + l) + size_t(l)], o);
    if (level > 0) {
      checkGroupNode(s, child, heapBytes, depth + 1);
      continue;
    }
    std::vector<unsigned char> symbols;
    if (!s.read(child, 8, symbols, "a symbol node of its root group"))
      return;
    if (!signed4(symbols, "SNOD")) {
      s.problem = "a symbol node of its root group has no symbol node's signature";
      return;
    }
    const size_t count = size_t(number(&symbols[6], 2)), entrySize = size_t(2 * o + 24);
    std::vector<unsigned char> table;
    if (!s.read(child + 8, count * entrySize, table, "a symbol node of its root group"))
      return;
    for (size_t n = 0; n < count && s.problem.empty(); ++n) {
      const unsigned char* entry = &table[n * entrySize];
      if (number(entry, o) >= heapBytes) {
        s.problem = "a name of its root group lies beyond its heap";
        return;
      }
      checkObjectHeader(s, number(entry + o, o), "an object of its root group");
    }
  }
}

} // namespace

std::string hdf5StructureDamage(const std::string& path)
{
  InputFile file(path);
  if (!file.isRegular())
    return "";
  Structure s{file, 0, 8, 8, "", 100000};
  static const unsigned char signature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
  // The superblock: at 0, or after a user block of 512, 1024, 2048 ... bytes.
  Address superblock = undefinedAddress;
  for (Address at = 0; at + 8 <= Address(file.size()); at = at == 0 ? 512 : at * 2) {
    unsigned char bytes[8];
    std::string error;
    if (!readAt(file.fd(), (long long)at, bytes, 8, error))
      return "";
    if (std::memcmp(bytes, signature, 8) == 0) {
      superblock = at;
      break;
    }
  }
  std::vector<unsigned char> head;
  if (superblock == undefinedAddress || !s.read(superblock, 24, head, "its superblock"))
    return s.problem;
  const int version = head[8];
  s.offsets = head[13];
  s.lengths = head[14];
  if (version > 1 || (s.offsets != 4 && s.offsets != 8) || (s.lengths != 4 && s.lengths != 8))
    return ""; // the library's to read, or refuse
  const int o = s.offsets;
  const Address fields = superblock + 24 + (version == 1 ? 4 : 0);
  std::vector<unsigned char> rest;
  if (!s.read(fields, size_t(4 * o + 2 * o + 24), rest, "its superblock"))
    return s.problem;
  // Addresses count from the base address: the superblock's own, as a rule.
  s.base = number(&rest[0], o);
  if (s.base != 0 && s.base != superblock)
    return "its superblock's base address " + std::to_string(s.base) + " is not its place, " +
           std::to_string(superblock);
  const unsigned char* root = &rest[size_t(4 * o)];
  SymbolTable table;
  checkObjectHeader(s, number(root + o, o), "its root group", &table);
  // Without a symbol table the root group's links are of a newer kind.
  if (!s.problem.empty() || !table.found)
    return s.problem;
  const Address btree = table.btree, heap = table.heap;
  std::vector<unsigned char> heapHeader;
  if (!s.read(heap, size_t(8 + 2 * s.lengths + o), heapHeader, "its root group's local heap"))
    return s.problem;
  if (!signed4(heapHeader, "HEAP"))
    return "its root group's local heap has no heap's signature";
  const Address heapBytes = number(&heapHeader[8], s.lengths);
  if (!s.within(number(&heapHeader[8 + 2 * s.lengths], o), heapBytes, "its root group's local heap's data"))
    return s.problem;
  checkGroupNode(s, btree, heapBytes, 0);
  return s.problem;
}
