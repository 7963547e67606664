#include "Netcdf3Size.h"

#include "InputFile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <sys/stat.h>

namespace {

using Size = unsigned long long;
constexpr Size huge = ~Size(0);

Size add(Size a, Size b)
{
  Size sum;
  return __builtin_add_overflow(a, b, &sum) ? huge : sum;
}

Size times(Size a, Size b)
{
  Size product;
  return __builtin_mul_overflow(a, b, &product) ? huge : product;
}

Size padded(Size n)
{
  return n == huge ? huge : add(n, (4 - n % 4) % 4);
}

// The bytes of one value of a NetCDF-3 type, 0 for a type it does not have.
Size typeSize(Size type)
{
  switch (type) {
  case 1: case 2: case 7: return 1; // byte, char, unsigned byte
  case 3: case 8: return 2;         // short, unsigned short
  case 4: case 5: case 9: return 4; // int, float, unsigned int
  case 6: case 10: case 11: return 8; // double, 64-bit integers
  default: return 0;
  }
}

// The header's fields, big-endian, read from the start of the file; ok
// turns false when a field runs past what was read or makes no sense.
struct Header {
  const std::vector<unsigned char>& bytes;
  int sizeBytes, offsetBytes;
  size_t at = 4;
  bool ok = true;
  const char* problem = "";

  void fail(const char* why)
  {
    if (ok)
      problem = why;
    ok = false;
  }
  Size number(int width)
  {
    if (!ok || bytes.size() - at < size_t(width)) {
      fail("it ends inside its header");
      return 0;
    }
    Size n = 0;
    for (int i = 0; i < width; ++i)
      n = n << 8 | bytes[at++];
    return n;
  }
  Size count() { return number(sizeBytes); }
  void skip(Size n)
  {
    if (!ok || n > bytes.size() - at)
      fail("a name or a value runs past the end of its header");
    else
      at += size_t(n);
  }
  void skipName() { skip(padded(count())); }
  // A list's tag and its number of elements, 0 for an absent list.
  Size list(Size tag)
  {
    const Size t = number(4), n = count();
    if (t != tag && !(t == 0 && n == 0))
      fail("a list of its header is not of its kind");
    return ok ? n : 0;
  }
  void skipAttributes()
  {
    for (Size n = list(0x0C); ok && n > 0; --n) {
      skipName();
      const Size type = number(4), values = count();
      if (typeSize(type) == 0)
        fail("an attribute of no NetCDF type");
      skip(padded(times(values, typeSize(type))));
    }
  }
};

// The declared size, 0 when it is not known: a file being written, or a
// header that cannot be read from these bytes (problem then says why).
Size declaredSize(const std::vector<unsigned char>& bytes, std::string& problem)
{
  const int version = bytes[3];
  Header h{bytes, version == 5 ? 8 : 4, version == 1 ? 4 : 8};
  const Size records = h.count();
  if (records == (h.sizeBytes == 4 ? 0xFFFFFFFFull : huge))
    return 0; // streaming
  std::vector<Size> dimensions;
  for (Size n = h.list(0x0A); h.ok && n > 0; --n) {
    h.skipName();
    dimensions.push_back(h.count());
  }
  h.skipAttributes();
  struct Variable {
    Size begin, perRecord;
    bool record;
  };
  std::vector<Variable> variables;
  for (Size n = h.list(0x0B); h.ok && n > 0; --n) {
    h.skipName();
    Variable v{0, 1, false};
    const Size rank = h.count();
    for (Size d = 0; h.ok && d < rank; ++d) {
      const Size id = h.count();
      if (id >= dimensions.size()) {
        h.fail("a variable of a dimension it does not declare");
        break;
      }
      if (d == 0 && dimensions[id] == 0)
        v.record = true;
      else
        v.perRecord = times(v.perRecord, dimensions[id]);
    }
    h.skipAttributes();
    const Size type = h.number(4);
    h.count(); // vsize: not trusted, the values' size is computed
    v.begin = h.number(h.offsetBytes);
    v.perRecord = times(v.perRecord, typeSize(type));
    if (typeSize(type) == 0)
      h.fail("a variable of no NetCDF type");
    variables.push_back(v);
  }
  if (!h.ok) {
    problem = h.problem;
    return 0;
  }
  // Each record holds every record variable's values, each padded to 4
  // bytes unless there is only one.
  const size_t recordVariables =
    size_t(std::count_if(variables.begin(), variables.end(), [](const Variable& v) { return v.record; }));
  Size recordSize = 0;
  for (const Variable& v : variables)
    if (v.record)
      recordSize = add(recordSize, recordVariables == 1 ? v.perRecord : padded(v.perRecord));
  Size end = h.at;
  for (const Variable& v : variables) {
    if (v.record && records == 0)
      continue;
    const Size last = v.record ? add(times(records - 1, recordSize), v.perRecord) : v.perRecord;
    end = std::max(end, add(v.begin, last));
  }
  return end;
}

} // namespace

Netcdf3Size netcdf3SizeOf(const std::string& path)
{
  Netcdf3Size size;
  InputFile file(path);
  struct stat status;
  if (!file.isOpen() || fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 8)
    return size;
  size.actual = Size(status.st_size);
  // The header is read from the start, more of it as long as it goes on.
  for (Size read = 1 << 16;; read *= 4) {
    std::vector<unsigned char> bytes(size_t(std::min<Size>(read, size.actual)));
    std::string error, problem;
    if (!readAt(file.fd(), 0, bytes.data(), bytes.size(), error))
      return size;
    if (bytes[0] != 'C' || bytes[1] != 'D' || bytes[2] != 'F' || (bytes[3] != 1 && bytes[3] != 2 && bytes[3] != 5))
      return size;
    if (const Size declared = declaredSize(bytes, problem); declared > 0) {
      size.known = true;
      size.declared = declared;
      return size;
    }
    if (problem.empty())
      return size; // streaming
    if (bytes.size() == size.actual) {
      size.damage = problem;
      return size;
    }
    if (read >= (Size(1) << 26))
      return size;
  }
}
