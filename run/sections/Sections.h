// The tables of a run file, each read and written back for "check" by its
// own unit, side by side; RunSections.h lists them. A section's text is
// its lines, each ended, or "" when it states nothing.
#pragma once

#include "RunFileFields.h"

#include <string>
#include <vector>

// GridSection.cpp: [grid].
void readGridSection(RunFileFields& fields, RunDescription& run);
std::string gridSectionText(const RunDescription& run);

// FileSetSections.cpp: [values], what the mesh's and the speed's files
// share; [mesh] and [speed], what differs, and the rest of each.
void readValuesSection(RunFileFields& fields, RunDescription& run);
std::string valuesSectionText(const RunDescription& run);
void readMeshSection(RunFileFields& fields, RunDescription& run);
std::string meshSectionText(const RunDescription& run);
void readSpeedSection(RunFileFields& fields, RunDescription& run);
std::string speedSectionText(const RunDescription& run);

// The layout keys of any table of a file set, as [mesh] and [speed]
// read them over [values]' (FileSetSections.cpp): read over layout; the
// text of those differing from [values]'; [values]' layout; own keys and
// the layout keys.
void readTableLayout(RunFileFields& fields, const RunTable& table, VolumeLayout& layout);
std::string tableLayoutText(const VolumeLayout& layout, const RunDescription& run);
VolumeLayout valuesLayout(const RunDescription& run);
std::vector<std::string> keysWithLayout(std::vector<std::string> own);
// A packed file set's steps_per_file and first_file, into the layout and
// the first file's number.
void readFileNumbering(const RunTable& table, VolumeLayout& layout, int& firstFileNumber);

// SurfaceSection.cpp: [surface], the surface saved as files of its own;
// and what every table of a plane set ([surface], [[sections]]) reads
// alike: its keys beside own; its files, layout and steps ("what" names
// the plane in messages: "the surface"); its decimation along the grid's
// axes[0] and axes[1]; the checks once all is read; its text.
void readSurfaceSection(RunFileFields& fields, RunDescription& run);
std::string surfaceSectionText(const RunDescription& run);
std::vector<std::string> planeTableKeys(std::vector<std::string> own);
void readPlaneFiles(RunFileFields& fields, const RunTable& table, RunDescription& run, PlaneSet& set,
                    const char* what);
void readPlaneDecimation(const RunDescription& run, const RunTable& table, PlaneSet& set, const int axes[2],
                         const char* what);
void finishPlaneFiles(const RunDescription& run, const RunTable& table, PlaneSet& set, const char* what);
std::string planeFilesText(const RunDescription& run, const PlaneSet& set);

// SectionsSection.cpp: [[sections]], vertical sections saved as files of
// their own.
void readSectionsSection(RunFileFields& fields, RunDescription& run);
std::string sectionsSectionText(const RunDescription& run);

// FilesSection.cpp: [files], and the checks of the file sets' names once
// every table is read.
void readFilesSection(RunFileFields& fields, RunDescription& run);
std::string filesSectionText(const RunDescription& run);
void checkFileSets(RunFileFields& fields, RunDescription& run);

// StepsSection.cpp: [steps].
void readStepsSection(RunFileFields& fields, RunDescription& run);
std::string stepsSectionText(const RunDescription& run);

// VolumeSection.cpp: [volume], the steps whose whole volume is saved.
void readVolumeSection(RunFileFields& fields, RunDescription& run);
std::string volumeSectionText(const RunDescription& run);

// RegionSections.cpp: [border], [region] and [presentation].
void readBorderSection(RunFileFields& fields, RunDescription& run);
std::string borderSectionText(const RunDescription& run);
void readRegionSection(RunFileFields& fields, RunDescription& run);
std::string regionSectionText(const RunDescription& run);
void readPresentationSection(RunFileFields& fields, RunDescription& run);
std::string presentationSectionText(const RunDescription& run);

// PlacesSections.cpp: [projection] and [[places]].
void readProjectionSection(RunFileFields& fields, RunDescription& run);
std::string projectionSectionText(const RunDescription& run);
void readPlacesSection(RunFileFields& fields, RunDescription& run);
std::string placesSectionText(const RunDescription& run);
