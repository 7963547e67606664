/*
 * Colours float samples by comparing their bit patterns with precomputed entry boundaries, and
 * hands what FastCase rejects to the superclass. RequestData decides once per run and, when fast,
 * has PrepareSteps fill the tables; the superclass then splits the image into pieces for
 * ThreadedRequestData. The threads only read the prepared tables, so these must be complete before
 * the superclass runs. ColourRows goes from sample to bucket, to entry, to colour bytes.
 */
#include "vtkOndalumeImageMapToColors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkLookupTable.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkUnsignedCharArray.h>

vtkStandardNewMacro(vtkOndalumeImageMapToColors);

namespace {
// IEEE single-precision infinity: with the sign bit aside, larger patterns are NaNs and smaller
// ones finite numbers.
constexpr uint32_t positiveInfinityBits = 0x7f800000u;
// Marks a bucket that a step falls inside, leaving the lower 15 bits for the count of steps.
constexpr uint16_t splitBucket = 0x8000u;

float fromBits(uint32_t bits)
{
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t toBits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

vtkLookupTable* logTable(vtkScalarsToColors* colours)
{
  vtkLookupTable* table = vtkLookupTable::SafeDownCast(colours);
  // The method needs colours that come from entries rising with the value, so indexed lookup and
  // separate out-of-range colours are refused.
  if (!table || table->GetScale() != VTK_SCALE_LOG10 || table->GetIndexedLookup() ||
      table->GetUseBelowRangeColor() || table->GetUseAboveRangeColor())
    return nullptr;
  const double* range = table->GetTableRange();
  // Written as a negation so that a NaN bound is refused too; the logarithm needs a positive
  // start.
  if (!(range[0] > 0 && range[0] < range[1]))
    return nullptr;
  return table;
}
}

bool vtkOndalumeImageMapToColors::FastCase(vtkImageData* input) const
{
  vtkDataArray* scalars = input ? input->GetPointData()->GetScalars() : nullptr;
  return scalars && scalars->GetDataType() == VTK_FLOAT && scalars->GetNumberOfComponents() == 1 &&
    this->ActiveComponent == 0 && (this->OutputFormat == VTK_RGB || this->OutputFormat == VTK_RGBA) &&
    !this->PassAlphaToOutput &&
    logTable(this->LookupTable);
}

void vtkOndalumeImageMapToColors::PrepareSteps()
{
  vtkLookupTable* table = logTable(this->LookupTable);
  // Colours can be edited in the table's array as well as through the table, so the later of the
  // two times is compared. A table with one entry has no steps and is prepared anew at each run.
  const vtkMTimeType time = std::max(table->GetMTime(), table->GetTable()->GetMTime());
  if (time == this->StepsTime && !this->Steps.empty())
    return;
  auto entry = [table](uint32_t bits) { return table->GetIndex(double(fromBits(bits))); };

  // Entries rise with the value: the first float of each next entry is
  // found by halving the range of float bit patterns, which for positive
  // floats rise with their values.
  const vtkIdType first = entry(1), last = entry(positiveInfinityBits);
  this->Steps.clear();
  uint32_t low = 1;
  // low carries over between entries because boundaries never go down. An entry that no float
  // reaches gets the same step as the one after it, which keeps the count right. With three
  // entries over 1 to 1000 the steps lie at about 10 and 100, so a sample of 50 is past one step
  // and gets entry First + 1.
  for (vtkIdType next = first + 1; next <= last; ++next) {
    uint32_t high = positiveInfinityBits;
    while (low < high) {
      const uint32_t middle = low + (high - low) / 2;
      if (entry(middle) >= next)
        high = middle;
      else
        low = middle + 1;
    }
    this->Steps.push_back(low);
  }
  // Each run of 65,536 floats sharing their upper 16 bits starts in a known
  // entry; few runs hold the start of another.
  this->Buckets.resize(size_t(1) << 16);
  size_t step = 0;
  // Bucket 0x3f80, for instance, covers 1.0 to just under 1.0078125. step only moves forward, so
  // filling the buckets passes over Steps once.
  for (uint32_t bucket = 0; bucket < this->Buckets.size(); ++bucket) {
    const uint32_t start = bucket << 16, end = start | 0xffffu;
    while (step < this->Steps.size() && this->Steps[step] <= start)
      ++step;
    const bool split = step < this->Steps.size() && this->Steps[step] <= end;
    this->Buckets[bucket] = uint16_t(step | (split ? splitBucket : 0));
  }
  this->Below = int(table->GetIndex(0.0));
  const vtkIdType colours = table->GetNumberOfTableValues();
  this->Colours.resize(size_t(colours) * 4);
  for (vtkIdType i = 0; i < colours; ++i)
    std::memcpy(&this->Colours[size_t(i) * 4], table->GetPointer(i), 4);
  const unsigned char* nan = table->GetNanColorAsUnsignedChars();
  std::memcpy(this->NanColour, nan, 4);
  this->First = int(first);
  this->StepsTime = time;
}

int vtkOndalumeImageMapToColors::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                             vtkInformationVector* outputVector)
{
  this->Fast = this->LookupTable && this->FastCase(vtkImageData::GetData(inputVector[0]));
  // The table is read once here, before the threads share it.
  if (this->Fast)
    this->PrepareSteps();
  return this->Superclass::RequestData(request, inputVector, outputVector);
}

void vtkOndalumeImageMapToColors::ThreadedRequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                                      vtkInformationVector* outputVector, vtkImageData*** inData,
                                                      vtkImageData** outData, int outExt[6], int threadId)
{
  if (!this->Fast) {
    this->Superclass::ThreadedRequestData(request, inputVector, outputVector, inData, outData, outExt, threadId);
    return;
  }
  vtkImageData* input = inData[0][0];
  vtkImageData* output = outData[0];
  const auto* in = static_cast<const float*>(input->GetScalarPointerForExtent(outExt));
  auto* out = static_cast<uint8_t*>(output->GetScalarPointerForExtent(outExt));
  vtkIdType inIncrements[3], outIncrements[3];
  // What to skip after a row and after a slice, in floats for the input and bytes for the output,
  // since outExt may be only part of either image.
  input->GetContinuousIncrements(outExt, inIncrements[0], inIncrements[1], inIncrements[2]);
  output->GetContinuousIncrements(outExt, outIncrements[0], outIncrements[1], outIncrements[2]);
  const int rowLength = outExt[1] - outExt[0] + 1;
  if (this->OutputFormat == VTK_RGBA)
    this->ColourRows<4>(in, out, outExt, rowLength, inIncrements, outIncrements);
  else
    this->ColourRows<3>(in, out, outExt, rowLength, inIncrements, outIncrements);
}

template <int Bytes>
void vtkOndalumeImageMapToColors::ColourRows(const float* in, uint8_t* out, const int outExt[6], int rowLength,
                                             const vtkIdType inIncrements[3], const vtkIdType outIncrements[3]) const
{
  const uint32_t* steps = this->Steps.data();
  const uint16_t* buckets = this->Buckets.data();
  const uint8_t* firstColour = &this->Colours[size_t(this->First) * 4];
  for (int z = outExt[4]; z <= outExt[5]; ++z) {
    for (int y = outExt[2]; y <= outExt[3]; ++y) {
      for (int x = 0; x < rowLength; ++x, ++in, out += Bytes) {
        const uint32_t bits = toBits(*in);
        const uint8_t* colour;
        // Tested before the sign, because a NaN can carry the sign bit and would otherwise be
        // coloured as a negative number.
        if ((bits & 0x7fffffffu) > positiveInfinityBits)
          colour = this->NanColour;
        else if (bits == 0 || (bits & 0x80000000u))
          colour = &this->Colours[size_t(this->Below) * 4];
        else {
          const uint16_t bucket = buckets[bits >> 16];
          // Without the split mark this count is final; with it, the steps inside the bucket are
          // walked until one exceeds the sample. A step equal to the sample counts, being the
          // first float of its entry.
          size_t above = bucket & ~splitBucket;
          if (bucket & splitBucket)
            while (above < this->Steps.size() && steps[above] <= bits)
              ++above;
          colour = firstColour + above * 4;
        }
        std::memcpy(out, colour, Bytes);
      }
      in += inIncrements[1];
      out += outIncrements[1];
    }
    in += inIncrements[2];
    out += outIncrements[2];
  }
}

void vtkOndalumeImageMapToColors::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}
