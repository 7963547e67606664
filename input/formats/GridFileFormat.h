// NetCDF and HDF5 files as rows of the table of formats: all they share,
// from their run-file keys to the reading of layers (GridFile.h); each
// format gives its library's two calls.
#pragma once

#include "GridFile.h"
#include "InputFormat.h"

class GridFileFormat : public InputFormat {
public:
  // Rows [firstRow, firstRow + rows) of layers [firstLayer, firstLayer +
  // layers) of a variable's time-th step, in the file's order of layers.
  struct Block {
    size_t time = 0;
    int firstLayer = 0, layers = 1, firstRow = 0, rows = 0;
  };
  // What a file says of its variable, and a block of its values, the
  // library's lock held (gridLibraryLock).
  GridVariable variableOf(const std::string& path, const std::string& variable) const;
  bool blockOf(const GridVariable& grid, const Block& block, float* into, std::string& error) const;
  // InputError naming the file and its variable when the step holds only
  // fill values: it was never written. Read a piece at a time, up to its
  // first value that is not a fill value, the first for a written step.
  void requireWritten(const GridVariable& grid, size_t time) const;

  std::vector<const char*> keys() const override { return {"layers"}; }
  const char* describedBy() const override { return "such files"; }
  bool holdsEveryStep() const override { return true; }
  void readKeys(LayoutKeys& keys, VolumeLayout& layout) const override;
  std::string keysText(const VolumeLayout& layout, const VolumeLayout& base, bool stated) const override;
  std::string layoutText(const VolumeLayout& layout) const override;
  bool describesItself() const override { return true; }
  MeshFacts describeMesh(const std::string& path, const VolumeLayout& layout,
                         const std::string& quantity) const override;
  FieldProblem speedProblem(const SpeedSetup& setup) const override;
  StepFacts describeStep(const VolumeSource& source, const std::string& step, const int grid[3],
                         size_t held) const override;
  FileGrid planeGrid(const std::string& path, const VolumeLayout& layout, int across) const override;
  // "NetCDF variable speed (time, y, x)", a section's "(time, z, y), at x
  // = -60000 m" where the file says where it stands: as the file holds it,
  // whichever plane the run expects.
  std::string planeText(const std::string& path, const VolumeLayout& layout, int across) const override;
  void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const override;
  std::string meshLine(const std::string& path, const VolumeLayout& layout,
                       const std::string& quantity) const override;
  std::string speedLine(const SpeedFileSet& set, const VolumeLayout& layout) const override;
  bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                  size_t& nonFinite) const override;
  bool readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into, std::string& error,
                 size_t& nonFinite) const override;
  bool readLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                  std::string& error, size_t& nonFinite) const override;
  // A range of layers is one block of the library's read, but for values
  // stored compressed: read whole, each chunk decompressed once.
  bool layersReadAlone(const VolumeSource& source) const override;

protected:
  // The library's calls, the lock held; the file found regular, of
  // fileBytes.
  virtual GridVariable describe(const std::string& path, const std::string& variable, long long fileBytes) const = 0;
  virtual bool readBlock(const GridVariable& grid, const Block& block, float* into, std::string& error) const = 0;
  // Whether the time-th step's values were never given storage, as far as
  // the file tells.
  virtual bool neverStored(const GridVariable& grid, size_t) const { return grid.neverStored; }

private:
  // Layers of the source's step put in the grid's order (the rows as they are).
  bool readGridFile(const VolumeSource& source, const VolumeShape& shape, int firstLayer, int layers, float* into,
                    std::string& error, size_t& nonFinite) const;
};

// Reads what a file of the layout's format says of the layout's variable
// (InputError naming the file and what is wrong: not such a file, no such
// variable, dimensions in another order, an axis unevenly spaced, axes of
// different spacings, times that go backwards; or a layout of another
// format). The values the reading gives are the file's, fill values
// excepted: read as NaN, no data, as a NaN in the file would be.
GridVariable describeGridVariable(const VolumeLayout& layout, const std::string& path);
