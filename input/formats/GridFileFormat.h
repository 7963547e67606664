// NetCDF and HDF5 files as rows of the table of formats: all they share,
// from their run-file keys to the reading of layers (GridFile.h); each
// format gives its library's two calls.
#pragma once

#include "GridFile.h"
#include "InputFormat.h"

class GridFileFormat : public InputFormat {
public:
  // What a file says of its variable, and layers [firstLayer, firstLayer +
  // layers) of its time-th step (in the file's order of layers), the
  // library's lock held (gridLibraryLock).
  GridVariable variableOf(const std::string& path, const std::string& variable) const;
  bool layersOf(const GridVariable& grid, size_t time, int firstLayer, int layers, float* into,
                std::string& error) const;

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
  void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const override;
  std::string meshLine(const std::string& path, const VolumeLayout& layout,
                       const std::string& quantity) const override;
  std::string speedLine(const SpeedFileSet& set, const VolumeLayout& layout) const override;
  bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                  size_t& nonFinite) const override;
  bool readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into, std::string& error,
                 size_t& nonFinite) const override;

protected:
  // The library's calls, the lock held.
  virtual GridVariable describe(const std::string& path, const std::string& variable) const = 0;
  virtual bool readLayers(const GridVariable& grid, size_t time, int firstLayer, int layers, float* into,
                          std::string& error) const = 0;

private:
  // Layers of the source's step put in the grid's order (the rows as they are).
  bool readGridFile(const VolumeSource& source, const VolumeShape& shape, int firstLayer, int layers, float* into,
                    std::string& error, size_t& nonFinite) const;
};

// Reads what a file of the layout's format says of the layout's variable
// (InputError naming the file and what is wrong: not such a file, no such
// variable, dimensions in another order, an axis unevenly spaced, axes of
// different spacings, times that go backwards; or a layout of another
// format).
GridVariable describeGridVariable(const VolumeLayout& layout, const std::string& path);
