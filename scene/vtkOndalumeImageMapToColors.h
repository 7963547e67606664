// Colours an image through a lookup table like vtkImageMapToColors. For one
// float component through a log-scale vtkLookupTable into RGB or RGBA, the colour of
// each sample is found from the sample's bits instead of its logarithm: the
// table's entries start at fixed float values, worked out once per table
// with the table's own index function, so every sample gets the entry VTK
// gives it. Other cases go to vtkImageMapToColors itself.
#pragma once

#include <vtkImageMapToColors.h>

#include <cstdint>
#include <vector>

class vtkOndalumeImageMapToColors : public vtkImageMapToColors {
public:
  static vtkOndalumeImageMapToColors* New();
  vtkTypeMacro(vtkOndalumeImageMapToColors, vtkImageMapToColors);
  void PrintSelf(ostream& os, vtkIndent indent) override;

protected:
  vtkOndalumeImageMapToColors() = default;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;
  void ThreadedRequestData(vtkInformation* request, vtkInformationVector** inputVector,
                           vtkInformationVector* outputVector, vtkImageData*** inData, vtkImageData** outData,
                           int outExt[6], int threadId) override;

private:
  vtkOndalumeImageMapToColors(const vtkOndalumeImageMapToColors&) = delete;
  void operator=(const vtkOndalumeImageMapToColors&) = delete;

  bool FastCase(vtkImageData* input) const;
  void PrepareSteps();
  // The fast case's colours, Bytes a sample (3: RGB, 4: RGBA).
  template <int Bytes>
  void ColourRows(const float* in, uint8_t* out, const int outExt[6], int rowLength, const vtkIdType inIncrements[3],
                  const vtkIdType outIncrements[3]) const;

  // The entry of a positive float is First plus the number of Steps at or
  // below its bits. Below holds the entry of every sample that is not a
  // positive number (zero, negative, minus infinity); NaN has its own colour.
  std::vector<uint32_t> Steps;
  std::vector<uint16_t> Buckets; // per upper 16 bits: Steps below, and whether one starts inside
  std::vector<uint8_t> Colours;  // RGBA per entry
  uint8_t NanColour[4] = {0, 0, 0, 0};
  int Below = 0; // the entry of zero and below
  int First = 0; // the entry of the smallest positive float
  vtkMTimeType StepsTime = 0;
  bool Fast = false;
};
