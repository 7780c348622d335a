#pragma once

#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "game/PSpline.h"
#include "tests/core/TempFolder.h"
#include "writers/PSplineWriter.h"

#include <memory>
#include <numbers>
#include <string>
#include <vector>

// Path streams written with the level file's writer and read back as the level reads them.
class PathFiles
{
  public:
    // Every record one after the other in one file, opened for reading.
    std::unique_ptr<CPFileReader> Open(const std::vector<CPPathRecord>& records)
    {
        return OpenBytes(Bytes(records));
    }

    std::unique_ptr<CPFileReader> OpenBytes(const std::vector<uint8_t>& bytes)
    {
        const std::string name = "paths" + std::to_string(files++) + ".bin";
        folder.Write(name, std::string(bytes.begin(), bytes.end()));
        auto reader = std::make_unique<CPFileReader>(folder.Path(name));
        reader->Load();
        return reader;
    }

    static std::vector<uint8_t> Bytes(const std::vector<CPPathRecord>& records)
    {
        CPFileWriter writer("unused");
        for (const CPPathRecord& record : records)
            splinewriter::Write(writer, record);
        return writer.GetBuffer();
    }

    // A loaded path made of straight pieces through the points.
    std::unique_ptr<CPSpline> Load(const std::vector<plat::Vector3>& points, bool closed,
                                   const std::string& name = "c_path")
    {
        auto reader = Open({Polyline(points, closed, name)});
        auto path = std::make_unique<CPSpline>();
        path->Load(*reader);
        return path;
    }

    static CPPathRecord Polyline(const std::vector<plat::Vector3>& points, bool closed,
                                 const std::string& name = "c_path")
    {
        CPPathRecord record{name, closed, {}};
        for (size_t i = 0; i + 1 < points.size(); ++i)
            record.segments.push_back(splinewriter::Straight(points[i], points[i + 1]));
        return record;
    }

    // A closed axis-aligned rectangle driven anticlockwise from (x0, y0), corners rounded off
    // by nothing: four straight segments.
    static std::vector<plat::Vector3> Rectangle(float x0, float y0, float x1, float y1)
    {
        return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
    }

    // Two straights of 100 along x at y = -35 and 35, joined by half circles of radius 35,
    // driven anticlockwise from (-50, -35).
    static CPPathRecord Oval()
    {
        const float r = 35.0f;
        const float k = 0.5523f * r; // control distance of a quarter circle
        auto quarter = [](plat::Vector3 a, plat::Vector3 ca, plat::Vector3 cb, plat::Vector3 b)
        {
            CPBezierSegment s;
            s.p0 = a;
            s.p1 = ca;
            s.p2 = cb;
            s.p3 = b;
            return s;
        };
        CPPathRecord oval{"c_path", true, {}};
        oval.segments = {
            splinewriter::Straight({-50, -r, 0}, {50, -r, 0}),
            quarter({50, -r, 0}, {50 + k, -r, 0}, {50 + r, -k, 0}, {50 + r, 0, 0}),
            quarter({50 + r, 0, 0}, {50 + r, k, 0}, {50 + k, r, 0}, {50, r, 0}),
            splinewriter::Straight({50, r, 0}, {-50, r, 0}),
            quarter({-50, r, 0}, {-50 - k, r, 0}, {-50 - r, k, 0}, {-50 - r, 0, 0}),
            quarter({-50 - r, 0, 0}, {-50 - r, -k, 0}, {-50 - k, -r, 0}, {-50, -r, 0}),
        };
        return oval;
    }

  private:
    TempFolder folder;
    int files = 0;
};
