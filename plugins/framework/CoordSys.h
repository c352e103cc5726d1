// Coordinate systems made from well-known text. A system that GDAL cannot
// read, or that is not of the class's kind, reports itself invalid.
#pragma once

#include <memory>
#include <string>

class ECoordSys {
  public:
    virtual ~ECoordSys() = default;

    bool IsValid() const { return m_valid; }
    const std::string& GetWkt() const { return m_wkt; }
    // The system's own name (PROJCS/GEOGCS name), empty when invalid.
    const std::string& GetName() const { return m_name; }
    virtual bool IsProjected() const = 0;
    virtual std::unique_ptr<ECoordSys> Clone() const = 0;

  protected:
    ECoordSys(std::string wkt, bool wantProjected);

  private:
    std::string m_wkt;
    std::string m_name;
    bool m_valid = false;
};

class EProjCoordSys : public ECoordSys {
  public:
    explicit EProjCoordSys(std::string wkt) : ECoordSys(std::move(wkt), true) {}
    bool IsProjected() const override { return true; }
    std::unique_ptr<ECoordSys> Clone() const override {
        return std::make_unique<EProjCoordSys>(GetWkt());
    }
};

class EGeoCoordSys : public ECoordSys {
  public:
    explicit EGeoCoordSys(std::string wkt) : ECoordSys(std::move(wkt), false) {}
    bool IsProjected() const override { return false; }
    std::unique_ptr<ECoordSys> Clone() const override {
        return std::make_unique<EGeoCoordSys>(GetWkt());
    }
};

// Makes the system the text describes: PROJCS gives a projected one, GEOGCS a
// geographic one; anything else, or an invalid system, gives null.
std::unique_ptr<ECoordSys> MakeCoordSysFromWkt(const std::string& wkt);
