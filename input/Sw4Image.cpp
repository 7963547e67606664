#include "Sw4Image.h"

#include "GridBounds.h"
#include "InputError.h"
#include "InputFile.h"
#include "MessageText.h"
#include "VolumeLayout.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The header's size, and a patch's entry in the table after it.
constexpr long long headerBytes = 4 + 4 + 8 + 4 + 8 + 4 + 4 + 25;
constexpr long long patchBytes = 8 + 8 + 6 * 4;
constexpr long long planePatchBytes = 8 + 8 + 4 * 4;
// Far beyond any run: a table that says more is not an image's.
constexpr int maximumPatches = 64;

const char* const modeNames[] = {"none", "ux",     "uy",     "uz",         "rho",   "lambda", "mu", "p",
                                 "s",    "gradrho", "gradmu", "gradlambda", "gradp", "grads",  "qp", "qs"};

// "z = 0": the plane an image holds, as its header places it.
std::string planeText(int plane, double coordinate)
{
  return std::string(1, "xyz"[plane]) + " = " + shortNumber(coordinate);
}

// A plane image's modes are of another list than a volume's.
struct PlaneMode {
  int mode;
  const char* name;
};
const PlaneMode planeModes[] = {{1, "ux"},       {2, "uy"},        {3, "uz"},        {16, "lat"},
                                {17, "lon"},     {18, "topo"},     {25, "magdudt"},  {26, "hmagdudt"},
                                {27, "hmaxdudt"}, {28, "vmaxdudt"}, {29, "mag"},      {30, "hmag"}};

// Reads values of the file's byte order from its bytes.
struct Fields {
  const unsigned char* bytes;
  bool swap;
  template <class T> T at(size_t offset) const
  {
    T value;
    if (!swap) {
      std::memcpy(&value, bytes + offset, sizeof(T));
      return value;
    }
    unsigned char reversed[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
      reversed[i] = bytes[offset + sizeof(T) - 1 - i];
    std::memcpy(&value, reversed, sizeof(T));
    return value;
  }
};

} // namespace

std::string sw4ModeName(int mode)
{
  return mode >= 0 && mode < int(std::size(modeNames)) ? modeNames[mode] : "mode " + std::to_string(mode);
}

int sw4Mode(const std::string& name)
{
  for (int mode = 0; mode < int(std::size(modeNames)); ++mode)
    if (name == modeNames[mode])
      return mode;
  return -1;
}

std::string sw4PlaneModeName(int mode)
{
  for (const PlaneMode& m : planeModes)
    if (m.mode == mode)
      return m.name;
  return "mode " + std::to_string(mode);
}

int sw4PlaneMode(const std::string& name)
{
  for (const PlaneMode& m : planeModes)
    if (name == m.name)
      return m.mode;
  return -1;
}

const Sw4Patch& Sw4Image::top() const
{
  const Sw4Patch* top = nullptr;
  for (const Sw4Patch& p : patches)
    if (!p.curvilinear && (!top || p.zmin < top->zmin))
      top = &p;
  return top ? *top : patches.front();
}

double Sw4Image::finest() const
{
  double h = patches.front().h;
  for (const Sw4Patch& p : patches)
    h = std::min(h, p.h);
  return h;
}

const Sw4Patch* Sw4Image::curvilinear() const
{
  return !patches.empty() && patches.back().curvilinear ? &patches.back() : nullptr;
}

double Sw4Image::gridTop() const
{
  const Sw4Patch& t = top();
  if (!curvilinear())
    return t.zmin;
  // Layers at the finest spacing up from the Cartesian top, the highest
  // ground within a hair of a layer counted on it.
  const double h = finest();
  return t.zmin - std::max(0.0, std::ceil((t.zmin - groundTop) / h - 1e-6)) * h;
}

int Sw4Image::samples(int axis) const
{
  const Sw4Patch& t = top();
  if (axis == 0)
    return t.ni;
  if (axis == 1)
    return t.nj;
  double bottom = t.zmax();
  for (const Sw4Patch& p : patches)
    if (!p.curvilinear)
      bottom = std::max(bottom, p.zmax());
  return int(std::lround((bottom - gridTop()) / finest())) + 1;
}

long long Sw4Image::fileBytes() const
{
  long long bytes = headerBytes + (plane == -1 ? patchBytes : planePatchBytes) * (long long)patches.size();
  for (const Sw4Patch& p : patches)
    bytes += p.values() * precision;
  // A curvilinear patch's (or a surface's on the topography) points' z
  // coordinates after the values.
  if (gridInfo == 1)
    bytes += patches.back().values() * precision;
  return bytes;
}

std::string Sw4Image::text() const
{
  std::string out = std::to_string(precision) + "-byte floats, " + (bigEndian ? "big" : "little") + "-endian, mode " +
                    (plane == -1 ? sw4ModeName(mode) : sw4PlaneModeName(mode) + ", plane " + planeText(plane, coordinate)) +
                    ", " + std::to_string(patches.size()) +
                    (patches.size() == 1 ? " patch" : " patches") + ":";
  for (size_t i = 0; i < patches.size(); ++i) {
    const Sw4Patch& p = patches[i];
    // A plane's patch by its own two sizes.
    const std::string sizes = plane == 0   ? std::to_string(p.nj) + " x " + std::to_string(p.nk)
                              : plane == 1 ? std::to_string(p.ni) + " x " + std::to_string(p.nk)
                              : plane == 2 ? std::to_string(p.ni) + " x " + std::to_string(p.nj)
                                           : std::to_string(p.ni) + " x " + std::to_string(p.nj) + " x " +
                                               std::to_string(p.nk);
    out += std::string(i ? ";" : "") + " h " + shortNumber(p.h) + " m, " + sizes +
           (plane == 2         ? std::string()
            : p.curvilinear ? " curvilinear, the ground's highest at depth " + shortNumber(groundTop) + " m"
                            : " from depth " + shortNumber(p.zmin) + " m");
  }
  return out + "; time " + shortNumber(time);
}

namespace {

// The z coordinates after the values, read and checked: each a number;
// down each column of a curvilinear patch growing (z points down), its
// deepest at or above the Cartesian patch's top (cartesianTop) within a
// hair; the grid they make one this program reads. Keeps the least z,
// the topography's highest point.
template <class Fail>
void checkZ(Sw4Image& image, int fd, bool swap, double cartesianTop, const Fail& fail)
{
  const Sw4Patch& c = image.patches.back();
  std::vector<unsigned char> bytes(size_t(c.values()) * image.precision);
  if (std::string unread; !readAt(fd, c.zOffset, bytes.data(), bytes.size(), unread))
    throw fail("grid info", "cannot read the z coordinates: " + unread);
  const Fields z{bytes.data(), swap};
  const bool wide = image.precision == 8;
  const auto zAt = [&](size_t n) { return wide ? z.at<double>(n * 8) : double(z.at<float>(n * 4)); };
  const size_t layer = size_t(c.ni) * c.nj;
  const auto point = [&](size_t n, int k) {
    return std::string(c.curvilinear ? "curvilinear z" : "the surface's z") + " at i=" +
           std::to_string(n % size_t(c.ni) + 1) + " j=" + std::to_string(n / size_t(c.ni) + 1) +
           (c.curvilinear ? " k=" + std::to_string(k + 1) : std::string());
  };
  double least = std::numeric_limits<double>::infinity();
  for (int k = 0; k < c.nk; ++k)
    for (size_t n = 0; n < layer; ++n) {
      const double here = zAt(size_t(k) * layer + n);
      if (!std::isfinite(here))
        throw fail("grid info", point(n, k) + " is not a finite number");
      if (k == 0) {
        least = std::min(least, here);
        continue;
      }
      const double above = zAt(size_t(k - 1) * layer + n);
      if (here <= above)
        throw fail("grid info", point(n, k) + (here < above ? " is above" : " is level with") + " k=" +
                                  std::to_string(k) + " (" + shortNumber(here) + " m, k=" + std::to_string(k) +
                                  " at " + shortNumber(above) + " m): z grows down a column");
    }
  if (!c.curvilinear)
    return;
  const double h = c.h;
  for (size_t n = 0; n < layer; ++n)
    if (const double deepest = zAt(size_t(c.nk - 1) * layer + n); deepest > cartesianTop + 1e-4 * h)
      throw fail("grid info", point(n, c.nk - 1) + " is below the top of the Cartesian patch beneath (" +
                                shortNumber(deepest) + " m, the patch's top at " + shortNumber(cartesianTop) + " m)");
  // The layers above the Cartesian top the ground reaches: within the
  // grids this program reads.
  const double layers = (cartesianTop - least) / h;
  image.groundTop = cartesianTop; // the Cartesian patches' grid alone
  if (!(layers < double(maximumSamplesASide)) ||
      double(image.samples(0)) * image.samples(1) * (image.samples(2) + layers) > double(maximumSamples))
    throw fail("grid info", "the ground's highest point, at depth " + shortNumber(least) + " m, makes a grid of " +
                              "more points than this program reads");
  image.groundTop = least;
  if (const std::string problem = GridBounds::extentProblem(image.gridTop(), h, image.samples(2)); !problem.empty())
    throw fail("grid info", "the ground's highest point: " + problem);
}

// Reads and checks an image's header and patches, of a volume or of a
// plane as its header's plane says.
Sw4Image parseSw4Image(const std::string& path)
{
  const InputFile file(path);
  file.requireRegular();
  const int fd = file.fd();
  const long long fileSize = file.size();
  std::string kind = "SW4 volume image";
  const auto fail = [&path, &kind](const std::string& field, const std::string& problem) -> InputError {
    return InputError(path + ": " + kind + ": " + field + ": " + problem);
  };

  unsigned char header[headerBytes];
  std::string unread;
  if (!readAt(fd, 0, header, sizeof header, unread))
    throw fail("header", "the file ends within the header's " + std::to_string(headerBytes) + " bytes (" +
                           std::to_string(fileSize) + " bytes)");
  Sw4Image image;
  image.file = path;
  // The precision, 4 or 8, in the writer's byte order tells the order.
  Fields f{header, false};
  int precision = f.at<int32_t>(0);
  if (precision != 4 && precision != 8) {
    f.swap = true;
    precision = f.at<int32_t>(0);
    if (precision != 4 && precision != 8)
      throw fail("precision", "expected 4 or 8 bytes a value, in either byte order: not a volume image");
  }
  const bool hostBig = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  image.bigEndian = f.swap != hostBig;
  image.precision = precision;
  const int patches = f.at<int32_t>(4);
  image.time = f.at<double>(8);
  image.plane = f.at<int32_t>(16);
  image.coordinate = f.at<double>(20);
  image.mode = f.at<int32_t>(28);
  image.gridInfo = f.at<int32_t>(32);
  image.created.assign(reinterpret_cast<const char*>(header) + 36, 25);
  image.created = image.created.substr(0, image.created.find_first_of(std::string("\n\0", 2)));
  const bool plane = image.plane != -1;
  if (plane) {
    kind = "SW4 plane image";
    if (image.plane < 0 || image.plane > 2)
      throw fail("plane", std::to_string(image.plane) + ": expected -1 (a volume), 0 (x = const), 1 (y = const) "
                                                        "or 2 (z = const)");
    if (!std::isfinite(image.coordinate))
      throw fail("coordinate", "not a number");
  }
  if (patches < 1 || patches > maximumPatches)
    throw fail("patches", std::to_string(patches) + " patches: expected from 1 to " + std::to_string(maximumPatches));
  if (!std::isfinite(image.time))
    throw fail("time", "not a number");
  // Grid info counts the curvilinear patches: none, or the top one. A
  // surface on the topography is a map all the same: its values are the
  // surface's.
  const bool surface = image.plane == 2;
  if (image.gridInfo != 0 && image.gridInfo != 1)
    throw fail("grid info", std::to_string(image.gridInfo) + ": expected 0 or 1 curvilinear patch");
  if (surface && patches != 1)
    throw fail("patches", std::to_string(patches) + " patches: a surface image holds one");
  if (!surface && image.gridInfo == 1 && patches < 2)
    throw fail("grid info", "1 with 1 patch: a curvilinear patch lies on a Cartesian one, and there is none");
  const bool curvilinear = !surface && image.gridInfo == 1;

  // A plane's patch has two sizes (ni, nj) where a volume's has three.
  const long long entryBytes = plane ? planePatchBytes : patchBytes;
  std::vector<unsigned char> table(size_t(entryBytes) * patches);
  if (!readAt(fd, headerBytes, table.data(), table.size(), unread))
    throw fail("patches", "the file ends within the table of " + std::to_string(patches) + " patches");
  Fields t{table.data(), f.swap};
  long long offset = headerBytes + entryBytes * patches;
  for (int i = 0; i < patches; ++i) {
    const size_t at = size_t(entryBytes) * i;
    Sw4Patch p;
    p.h = t.at<double>(at);
    p.zmin = t.at<double>(at + 8);
    p.ni = t.at<int32_t>(at + 20);
    p.nj = t.at<int32_t>(at + 28);
    p.nk = plane ? 1 : t.at<int32_t>(at + 36);
    const std::string field = "patch " + std::to_string(i + 1);
    if (!(p.h > 0) || !std::isfinite(p.h) || !std::isfinite(p.zmin))
      throw fail(field, "a spacing of " + shortNumber(p.h) + " m at depth " + shortNumber(p.zmin) + " m");
    // In floating point: three sizes of a damaged table overflow a product
    // of whole numbers.
    if (plane) {
      if (p.ni < 2 || p.nj < 2 || double(p.ni) * p.nj > double(maximumSamples))
        throw fail(field, std::to_string(p.ni) + " x " + std::to_string(p.nj) +
                            " points: not a plane this program reads");
    } else if (p.ni < 2 || p.nj < 2 || p.nk < 2 || double(p.ni) * p.nj * p.nk > double(maximumSamples)) {
      throw fail(field, std::to_string(p.ni) + " x " + std::to_string(p.nj) + " x " + std::to_string(p.nk) +
                          " points: not a volume this program reads");
    }
    // A section's second axis is the depth: its patch held as one of a
    // volume one sample thick across the plane.
    if (image.plane == 0)
      p = {p.h, p.zmin, 1, p.ni, p.nj};
    else if (image.plane == 1)
      p = {p.h, p.zmin, p.ni, 1, p.nj};
    if (const std::string problem = GridBounds::spacingProblem(p.h); !problem.empty())
      throw fail(field, "h: " + problem);
    p.curvilinear = curvilinear && i == patches - 1;
    if (!surface && !p.curvilinear)
      if (const std::string problem = GridBounds::extentProblem(p.zmin, p.h, p.nk); !problem.empty())
        throw fail(field, "zmin: " + problem);
    for (const int n : {p.ni, p.nj})
      if (const std::string problem = GridBounds::extentProblem(0, p.h, n); !problem.empty())
        throw fail(field, "h: " + problem);
    p.offset = offset;
    offset += p.values() * precision;
    image.patches.push_back(p);
  }
  if (image.gridInfo == 1) {
    image.patches.back().zOffset = offset;
    if (fileSize >= offset && fileSize < image.fileBytes())
      throw fail("grid info", std::string("the file ends within the z coordinates of the ") +
                                (surface ? "surface's" : "curvilinear patch's") + " points: " +
                                std::to_string(fileSize - offset) + " bytes of " +
                                std::to_string(image.fileBytes() - offset));
  }
  if (image.fileBytes() != fileSize)
    throw fail("patches", "their values take " + std::to_string(image.fileBytes() - headerBytes -
                                                                 entryBytes * patches) +
                            " bytes after the header, so the file would be " + std::to_string(image.fileBytes()) +
                            " bytes; it is " + std::to_string(fileSize));

  // Mesh refinement: each patch's spacing a whole multiple of the finest,
  // the patches stacked in depth, each one's top the bottom of the one
  // above, the same width.
  std::vector<Sw4Patch> stack;
  std::copy_if(image.patches.begin(), image.patches.end(), std::back_inserter(stack),
               [](const Sw4Patch& p) { return !p.curvilinear; });
  std::sort(stack.begin(), stack.end(), [](const Sw4Patch& a, const Sw4Patch& b) { return a.zmin < b.zmin; });
  const double h = image.finest();
  for (size_t i = 0; i < stack.size(); ++i) {
    const Sw4Patch& p = stack[i];
    const double ratio = p.h / h;
    const double width = (p.ni - 1) * p.h, topWidth = (stack[0].ni - 1) * stack[0].h;
    if (std::fabs(ratio - std::round(ratio)) > 1e-9 || std::fabs(width - topWidth) > p.h ||
        std::fabs((p.nj - 1) * p.h - (stack[0].nj - 1) * stack[0].h) > p.h)
      throw fail("patches", "patch of spacing " + shortNumber(p.h) + " m does not refine the " + shortNumber(h) +
                              " m grid over the same width");
    if (i > 0 && std::fabs(p.zmin - stack[i - 1].zmax()) > 1e-6 * h)
      throw fail("patches", "a patch starts at depth " + shortNumber(p.zmin) + " m, where the one above ends at " +
                              shortNumber(stack[i - 1].zmax()) + " m");
  }
  // The curvilinear patch on the top Cartesian one, point on point.
  if (const Sw4Patch* c = image.curvilinear();
      c && (c->h != stack[0].h || c->ni != stack[0].ni || c->nj != stack[0].nj))
    throw fail("patch " + std::to_string(patches),
               "the curvilinear patch's " + std::to_string(c->ni) + " x " + std::to_string(c->nj) + " points at " +
                 shortNumber(c->h) + " m are not the top Cartesian patch's " + std::to_string(stack[0].ni) + " x " +
                 std::to_string(stack[0].nj) + " at " + shortNumber(stack[0].h) + " m");
  if (stack[0].h != h)
    throw fail("patches", "the top patch is not the finest: a coarser patch above a finer one is not read");
  if (image.gridInfo == 1)
    checkZ(image, fd, f.swap, stack[0].zmin, fail);
  return image;
}

} // namespace

std::string Sw4Image::planeName() const
{
  return plane == -1 ? "a volume image" : "a plane image (" + planeText(plane, coordinate) + ")";
}

Sw4Image readSw4Image(const std::string& path)
{
  Sw4Image image = parseSw4Image(path);
  if (image.plane != -1)
    throw InputError(path + " is " + image.planeName() + ", not a volume image");
  return image;
}

Sw4Image readSw4Plane(const std::string& path, int plane)
{
  const char* const wanted[] = {"a section x = const", "a section y = const", "a surface (z = const)"};
  Sw4Image image = parseSw4Image(path);
  if (image.plane == -1)
    throw InputError(path + " is a volume image, where " + wanted[plane] + " is expected");
  if (image.plane != plane)
    throw InputError(path + " is " + image.planeName() + ", where " + wanted[plane] + " is expected");
  return image;
}

VolumeLayout sw4Layout(const Sw4Image& image)
{
  VolumeLayout layout;
  layout.bigEndian = image.bigEndian;
  layout.valueBytes = image.precision;
  layout.headerBytes = image.patches.front().offset;
  layout.surfaceFirst = true;
  return layout;
}

namespace {
// Where a fine-grid index falls in a patch r times coarser: the coarse
// index below it (the last but one at most) and the weight of the one
// above; past the patch's last point, its nearest (the last).
struct Tap {
  int low;
  float weight;
};
std::vector<Tap> tapsOf(int fineCount, int coarseCount, int r)
{
  std::vector<Tap> taps(static_cast<size_t>(fineCount));
  for (int f = 0; f < fineCount && coarseCount == 1; ++f)
    taps[size_t(f)] = {0, 0.0f}; // across a plane: its one point
  for (int f = 0; f < fineCount && coarseCount > 1; ++f) {
    const int low = std::min(f / r, coarseCount - 2);
    const float weight = std::min(1.0f, float(f - low * r) / float(r));
    taps[size_t(f)] = {low, weight};
  }
  return taps;
}
} // namespace

namespace {
// The grid's layers above the Cartesian patches' top, from the curvilinear
// patch column by column: linearly between its points along the column,
// below its deepest point towards the Cartesian top's value (in into
// already), NaN above the ground.
bool readCurvilinear(const Sw4Image& image, int fd, bool swap, float* into, std::string& error)
{
  const Sw4Patch& c = *image.curvilinear();
  const int nz = image.samples(2);
  const double h = image.finest(), top = image.gridTop(), cartesianTop = image.top().zmin;
  const int above = int(std::lround((cartesianTop - top) / h));
  const size_t layer = size_t(c.ni) * c.nj, count = size_t(c.values());
  std::vector<unsigned char> bytes(count * size_t(image.precision) * 2);
  if (std::string unread; !readAt(fd, c.offset, bytes.data(), count * image.precision, unread) ||
                          !readAt(fd, c.zOffset, bytes.data() + count * image.precision,
                                  count * image.precision, unread)) {
    error = image.file + ": cannot read: the file ends within the curvilinear patch";
    return false;
  }
  const Fields f{bytes.data(), swap};
  const bool wide = image.precision == 8;
  const auto number = [&](size_t n) { return wide ? f.at<double>(n * 8) : double(f.at<float>(n * 4)); };
  std::vector<float> values(count);
  std::vector<double> z(count);
  for (size_t n = 0; n < count; ++n) {
    values[n] = float(number(n));
    z[n] = number(count + n);
  }
  const float* cartesian = into + size_t(nz - 1 - above) * layer;
  const float air = std::numeric_limits<float>::quiet_NaN();
  for (size_t n = 0; n < layer; ++n) {
    const double* column = z.data() + n;
    const float* v = values.data() + n;
    const auto zAt = [&](int k) { return column[size_t(k) * layer]; };
    const auto vAt = [&](int k) { return v[size_t(k) * layer]; };
    // Weights as (1 - w, w): a point of the patch is its value exactly.
    const auto mix = [](float a, float b, double w) { return w <= 0 ? a : float((1 - w) * a + w * b); };
    int k = 0;
    for (int a = 0; a < above; ++a) {
      const double depth = top + a * h;
      float& out = into[size_t(nz - 1 - a) * layer + n];
      if (depth < zAt(0) - 1e-6 * h) {
        out = air;
        continue;
      }
      while (k + 1 < c.nk && zAt(k + 1) <= depth)
        ++k;
      if (k + 1 < c.nk) {
        out = mix(vAt(k), vAt(k + 1), (depth - zAt(k)) / (zAt(k + 1) - zAt(k)));
        continue;
      }
      const double gap = cartesianTop - zAt(k);
      out = mix(vAt(k), cartesian[n], gap > 0 ? std::min(1.0, (depth - zAt(k)) / gap) : 0.0);
    }
  }
  return true;
}
} // namespace

bool readSw4Values(const Sw4Image& image, float* into, std::string& error)
{
  const int nx = image.samples(0), ny = image.samples(1), nz = image.samples(2);
  const double h = image.finest(), top = image.gridTop();
  const InputFile file(image.file);
  if (!file.isOpen()) {
    error = image.file + ": cannot read: " + std::strerror(file.openError());
    return false;
  }
  if (!file.isRegular()) {
    error = image.file + ": " + file.problem();
    return false;
  }
  const int fd = file.fd();
  const bool swap = image.bigEndian != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
  // Patch by patch, finest first: each grid layer is taken from the first
  // patch that holds its depth.
  std::vector<Sw4Patch> order;
  std::copy_if(image.patches.begin(), image.patches.end(), std::back_inserter(order),
               [](const Sw4Patch& p) { return !p.curvilinear; });
  std::stable_sort(order.begin(), order.end(), [](const Sw4Patch& a, const Sw4Patch& b) { return a.h < b.h; });
  std::vector<bool> done(size_t(nz), false);
  std::vector<unsigned char> bytes;
  std::vector<float> values, plane;
  for (const Sw4Patch& p : order) {
    if (p.h == h && p.ni == nx && p.nj == ny) {
      // A patch at the grid's spacing whose layers are the grid's: read
      // layer by layer into place, no copy of the patch held.
      std::vector<std::pair<int, int>> layers; // the grid's, the patch's
      for (int layer = 0; layer < nz; ++layer) {
        const double depth = top + (nz - 1 - layer) * h;
        if (done[size_t(layer)] || depth < p.zmin - 1e-6 * h || depth > p.zmax() + 1e-6 * h)
          continue;
        const double kz = std::min(double(p.nk - 1), std::max(0.0, (depth - p.zmin) / p.h));
        if (kz != std::floor(kz)) {
          layers.clear();
          break;
        }
        layers.emplace_back(layer, int(kz));
      }
      const size_t patchPlane = size_t(p.ni) * p.nj;
      bytes.resize(patchPlane * image.precision);
      for (const auto& [layer, k] : layers) {
        if (std::string unread; !readAt(fd, p.offset + (long long)(k * patchPlane * image.precision), bytes.data(),
                                        bytes.size(), unread)) {
          error = image.file + ": cannot read: the file ends within a patch";
          return false;
        }
        const Fields f{bytes.data(), swap};
        float* out = into + size_t(layer) * nx * ny;
        if (image.precision == 4 && !swap)
          std::memcpy(out, bytes.data(), bytes.size());
        else
          for (size_t i = 0; i < patchPlane; ++i)
            out[i] = image.precision == 8 ? float(f.at<double>(i * 8)) : f.at<float>(i * 4);
        done[size_t(layer)] = true;
      }
      if (!layers.empty())
        continue;
    }
    bytes.resize(size_t(p.values()) * image.precision);
    if (std::string unread; !readAt(fd, p.offset, bytes.data(), bytes.size(), unread)) {
      error = image.file + ": cannot read: the file ends within a patch";
      return false;
    }
    values.resize(size_t(p.values()));
    const Fields f{bytes.data(), swap};
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = image.precision == 8 ? float(f.at<double>(i * 8)) : f.at<float>(i * 4);
    const size_t patchPlane = size_t(p.ni) * p.nj;
    const int r = int(std::lround(p.h / h)); // fine spacings in one of this patch's
    const std::vector<Tap> xs = tapsOf(nx, p.ni, r), ys = tapsOf(ny, p.nj, r);
    plane.resize(patchPlane);
    for (int layer = 0; layer < nz; ++layer) {
      // Grid layer k counts up from the bottom; depth grows down.
      const double depth = top + (nz - 1 - layer) * h;
      if (done[size_t(layer)] || depth < p.zmin - 1e-6 * h || depth > p.zmax() + 1e-6 * h)
        continue;
      done[size_t(layer)] = true;
      float* out = into + size_t(layer) * nx * ny;
      const double kz = std::min(double(p.nk - 1), std::max(0.0, (depth - p.zmin) / p.h));
      // A surface's one layer, or between two of the patch's.
      const int k0 = p.nk == 1 ? 0 : std::min(int(kz), p.nk - 2);
      const float wz = float(kz - k0);
      const float* below = values.data() + size_t(k0) * patchPlane;
      if (r == 1 && (wz == 0 || wz == 1)) {
        // A layer of the finest patch: as it is.
        std::copy(below + (wz == 1 ? patchPlane : 0), below + (wz == 1 ? 2 : 1) * patchPlane, out);
        continue;
      }
      // Between the patch's layers, then across its rows and columns.
      // (Weights as (1 - w, w), so that a point of the patch is its value
      // exactly.)
      // A patch one point across (a section's) has no neighbour to weigh
      // along that axis.
      for (size_t n = 0; n < patchPlane; ++n)
        plane[n] = p.nk == 1 ? below[n] : (1 - wz) * below[n] + wz * below[n + patchPlane];
      const auto across = [&p](const float* row, Tap t) {
        return p.ni == 1 ? row[0] : (1 - t.weight) * row[t.low] + t.weight * row[t.low + 1];
      };
      for (int j = 0; j < ny; ++j) {
        const float* row0 = plane.data() + size_t(ys[size_t(j)].low) * p.ni;
        const float* row1 = p.nj == 1 ? row0 : row0 + p.ni;
        const float wy = ys[size_t(j)].weight;
        float* line = out + size_t(j) * nx;
        for (int i = 0; i < nx; ++i) {
          const Tap t = xs[size_t(i)];
          const float a = across(row0, t);
          line[i] = p.nj == 1 ? a : (1 - wy) * a + wy * across(row1, t);
        }
      }
    }
  }
  return !image.curvilinear() || readCurvilinear(image, fd, swap, into, error);
}
