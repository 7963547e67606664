// Longitudes and latitudes taken into the grid's plane by the run's
// projection ([projection] crs, a PROJ definition of the grid's x, y in
// metres): one PROJ context and transformation for all the places of a
// run, as making them costs far more than using them.
#pragma once

#include <memory>
#include <string>

class LonLatProjection {
public:
  explicit LonLatProjection(const std::string& crs);
  ~LonLatProjection();
  LonLatProjection(const LonLatProjection&) = delete;
  LonLatProjection& operator=(const LonLatProjection&) = delete;

  // Why PROJ cannot take longitude and latitude to the definition; "" when
  // it can.
  const std::string& problem() const { return why; }
  // Longitude and latitude (degrees) into the plane: false, with the
  // reason, when PROJ cannot (or problem() is not "").
  bool project(double lon, double lat, double& x, double& y, std::string& problem) const;

  // Why a definition cannot be the grid's plane: a geographic CRS (its axes
  // in degrees), a geocentric one, or one whose x, y are in another unit
  // than the metre; ""
  // when it is in metres, or when PROJ tells nothing of its axes (PROJ
  // refuses it when it is used, then).
  static std::string notInMetres(const std::string& crs);

private:
  struct Proj; // PROJ's context and transformation
  std::string crs, why;
  std::unique_ptr<Proj> proj;
};
