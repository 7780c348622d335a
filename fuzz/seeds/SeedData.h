/*
 * Builds small in-memory samples of the mesh, part animation, description, track path and
 * interface formats. The binary ones share one route: a structure is filled in, a writer function
 * appends it to a CPFileWriter, and Bytes copies the buffer out. The mesh samples all start from
 * Node and Tree, so a change there alters each of them.
 */
#pragma once

#include "core/PFileWriter.h"
#include "platform/gfx/math/Matrix.h"
#include "writers/PInterfaceWriter.h"
#include "writers/PMeshWriter.h"
#include "writers/PPartAnimationWriter.h"
#include "writers/PSplineWriter.h"

#include <string>
#include <vector>

// Small valid files of each format, made with the writers: the fuzzers' seeds.
namespace seeds
{
// Copies what has been appended so far, so call it after the last write.
inline std::string Bytes(const CPFileWriter& file)
{
    return std::string(file.GetBuffer().begin(), file.GetBuffer().end());
}

// Needs at least three vertices, since the indices are 0, 1, 2 whatever the count. The y values
// alternate, so four vertices give (0,0,1), (1,1,1), (2,0,1), (3,1,1) and the one triangle has an
// area.
inline CPMeshNodeData Node(const std::string& name, int vertices)
{
    CPMeshNodeData node;
    node.name = name;
    for (int i = 0; i < vertices; ++i)
    {
        CPVertex v;
        v.position = {static_cast<float>(i), static_cast<float>(i % 2), 1.0f};
        node.vertices.push_back(v);
    }
    node.clip.frames.resize(2);
    node.indices = {0, 1, 2};
    // Both frames copy the node's own geometry, so the vertices and indices must be set before
    // this loop.
    for (CPClipFrameData& frame : node.clip.frames)
    {
        frame.vertices = node.vertices;
        frame.indices = node.indices;
    }
    node.body = {0, 1, 2, 3, {0, 0, 0}, {0, 0, 0, 1}, 0, 4};
    node.box = {0, 1, 1, 1, {0, 0, 1}, {0, 0, 0, 1}, 0, 1};
    node.primitives = {{0, 1, 2, 3, {1, 2, 3}, {0, 0, 0, 1}, 0, 1},
                       {1, 1, 2, 1, {0, 0, 0}, {0, 0, 0, 1}, 0.5f, 1}};
    node.boxes = {{{1, 1, 1}, {2, 2, 2}}};
    return node;
}

inline CPMeshNodeData Tree()
{
    // The wheel's fourth vertex is used by no index; it makes the vertex counts differ within the
    // tree.
    CPMeshNodeData root = Node("body", 3);
    root.children = {Node("wheel", 4), Node("door", 3)};
    return root;
}

inline std::string P3d()
{
    CPFileWriter file("unused");
    const std::vector<CPNamedMatrix> trailer{{"hinge", plat::MatrixTranslation(1, 2, 3)}};
    meshwriter::WriteP3d(file, {Tree()}, &trailer);
    return Bytes(file);
}

inline std::string Plain()
{
    CPFileWriter file("unused");
    meshwriter::WritePlain(file, {Tree(), Node("extra", 3)});
    return Bytes(file);
}

inline std::string Animated()
{
    CPFileWriter file("unused");
    meshwriter::WriteAnimated(file, Tree());
    return Bytes(file);
}

inline std::string PartAnimation()
{
    CPFileWriter file("unused");
    // One matrix serves every key, and the door's numbers run 0.5, 1, 0.25, so they are not in
    // ascending order.
    const plat::Matrix moved = plat::MatrixTranslation(1, 0, 0);
    partanimationwriter::Write(file, {{"door", {{0.5f, moved}, {1.0f, moved}, {0.25f, moved}}},
                                      {"Wheel", {{1.0f, moved}}}});
    return Bytes(file);
}

inline std::vector<std::string> Descriptions()
{
    // Adjacent literals join into one string, so only the commas between them separate the four
    // texts; losing one would merge two seeds.
    return {
        "mesh = box.p3d\nsprite = lamp, 0, 0, 1, 0.5, wheel, 0, 1, 0, 0.5\n"
        "light = glow, body, x, 0, 0, 1, 1, 1, 1, 0.1, 20\npsystem = smoke, body, 0, 0, 1, 0.5, "
        "puff\n"
        "lod = null, 100\nlod = box2.rdf, 50\nlinekeypoint = 1, 2, 3\nlinecolor = ff00ff00\n"
        "[body]\neffectfile = car.fx\ntexturefile1 = car.tga\ntype = 3\nvisible = 1\n"
        "script = main\nanimation = idle, spin.pan\nvertexeffect = fade 1,2;anim 2,2,1\n",
        "mesh = anim;walk,walk.anm;run,walk.anm\nsprite = eye, 0, 0, 1, 0.25, "
        "wheel\n[wheel]\nshadow = 0\n",
        "mesh = empty\nsprite = star, 0, 0, 0, 1\nshadowtextures = s, _sh.tga, _shadow.fx\n[]\nlod "
        "= x\n",
        "mesh = plain.msh\n/* block\n*/\n// dropped\n[extra]\nflametype = 1\ncollision = 0\n",
    };
}

// The three paths of a level: a closed centre line with a curve, and the two open sides.
inline std::string Paths()
{
    CPFileWriter file("paths");
    // Each segment starts where the last one ended, which closes the ring: the curve leaves
    // (100,0,0), passes (137.5,50,0) halfway and ends at (100,100,0), where the last straight
    // returns to the origin.
    CPBezierSegment curve;
    curve.p0 = {100, 0, 0};
    curve.p1 = {150, 0, 0};
    curve.p2 = {150, 100, 0};
    curve.p3 = {100, 100, 0};
    splinewriter::Write(file, {"c_path",
                               true,
                               {splinewriter::Straight({0, 0, 0}, {100, 0, 0}), curve,
                                splinewriter::Straight({100, 100, 0}, {0, 0, 0})}});
    splinewriter::Write(file, {"left", false, {splinewriter::Straight({0, 5, 0}, {100, 5, 2})}});
    splinewriter::Write(file, {"right", false, {splinewriter::Straight({0, -5, 0}, {100, -5, 0})}});
    return Bytes(file);
}

// Interface files: every element kind, anchors, stretching, a cursor and a lit, smooth one.
inline std::vector<std::string> Interfaces()
{
    CPInterfaceWriter menu("main", "ui.tga", 256, 256);
    menu.AddWindow({"back", 0, 0, 1024, 768, 0, 0, 256, 256, {}, "stretch"});
    menu.AddButton({"play", 100, 50, 64, 32, 0, 0, 64, 32, "true", "rd"},
                   {"over", 0, 0, 64, 32, 0, 32, 64, 32, {}, {}},
                   {"down", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}});
    menu.AddTextField("name", 10, 700, "small", 8, "ld", "Al");
    menu.AddStaticText("title", "small", 512, 20, "key_title", "cu");
    menu.AddWindow({"cursor", 0, 0, 32, 32, 128, 0, 32, 32, {}, {}});
    CPInterfaceWriter lit("main", "ui.tga", 128, 64);
    lit.SetLight({0, 0, 1}, {1, 1, 1});
    lit.SetSmooth(true);
    lit.AddWindow({"logo", 10, 10, 64, 32, 0, 0, 64, 32, "false", "center"});
    // Raw text goes in as given, so this one call adds a comment line and a window entry spread
    // over two lines.
    lit.AddRawLine("// comment\nWINDOW\nx 1,2,3,4,5,6,7,8,true,cu");
    return {menu.GetText(), lit.GetText()};
}
} // namespace seeds
