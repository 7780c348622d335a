#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CPFileReader;
class CPGameObject;

// Builds game-object trees from resource description files (".rdf" in "Data\Meshes")
// and the binary mesh and part-animation files they name. Every call reads and builds
// anew; the tree it answers, with everything in it, belongs to the caller.
class CPResourceLoader
{
  public:
    using Section = std::unordered_map<std::string, std::string>;
    using SectionMap = std::unordered_map<std::string, Section>;
    using PartAnimationMap = std::unordered_map<std::string, CPRef>;

    CPResourceLoader();
    ~CPResourceLoader();
    CPResourceLoader(const CPResourceLoader&) = delete;
    CPResourceLoader& operator=(const CPResourceLoader&) = delete;

    // While a batch is open, each file the loader reads comes from the disk once and its
    // bytes serve every later load of the same name (a level places the same scenery
    // description hundreds of times); when the last batch closes they are let go. Open
    // one only while no game file changes.
    class Batch
    {
      public:
        explicit Batch(CPResourceLoader* loader);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        CPResourceLoader* loader;
    };

    // The root of the description's tree. An unreadable description is replaced by
    // "wrong.rdf"; null when that cannot be read either, when the model cannot be read,
    // or when the description is already being loaded (a level-of-detail chain that
    // leads back to itself).
    CPRef LoadDescription(const std::string& name, int32_t typeBase);

    // Material, shadow and flame materials, flags, receiver, vertex effects or static
    // geometry, and part animations of one part.
    void ApplySection(CPRef part, const Section& section, int32_t typeBase);

    // Node readers; null (with nothing left behind) when the data is cut short or lies.
    CPRef LoadMeshNode(CPFileReader& reader, SectionMap& sections, int32_t typeBase);
    CPRef LoadMeshNodeOld(CPFileReader& reader, SectionMap& sections, int32_t typeBase);
    CPRef LoadAnimatedNode(CPFileReader& reader, SectionMap& sections, int32_t typeBase,
                           const std::string& clipName);
    // Adds a further file's clips to a tree the first file made; false when the data is
    // corrupt. Nodes the tree lacks are read past.
    bool AddNodeAnimation(CPGameObject* node, CPFileReader& reader, const std::string& clipName);

    // One part animation per track of "Data\Animations\<file>", filed by track name.
    void LoadPartAnimation(const std::string& fileName, PartAnimationMap& animations);

    void SetShadowTexturesActive(bool value) { shadowTexturesActive = value; }

    // Every vertex read from a mesh file or a clip gets this diffuse colour.
    uint32_t vertexColour = 0xFFFFFFFF;
    std::string meshName;
    std::string shadowTextureFolder;
    std::string shadowTextureSuffix;
    std::string shadowEffectSuffix;
    bool shadowTexturesActive = false;
    // The animated mesh file being read; clips are cached under node name + "&" + it.
    std::string animationFileName;

  private:
    struct Description;
    struct KeptFile;
    // One clip of an animated model and the animated mesh file that holds it.
    struct ClipFile
    {
        std::string clipName;
        std::string fileName;
    };

    // A part's section; a part the description names no section for gets the empty one.
    static const Section& PartSection(const SectionMap& sections, const std::string& part);

    // Loads the reader's file, from the batch's kept bytes when a batch is open.
    int32_t LoadFile(CPFileReader& file);
    // Whether a file matches the pattern. While a description loads or a batch is open the
    // answer is kept: every part of a model asks after the same few textures.
    bool FileExists(const std::string& pattern);
    void ForgetFilesUnlessLoading();

    CPRef LoadReadDescription(const std::string& name, int32_t typeBase, CPFileReader& file);
    CPRef LoadMeshModel(Description& d);
    CPRef LoadAnimModel(Description& d);
    void AddSprites(Description& d, CPGameObject* root, bool shortForm);
    void AddLights(Description& d, CPGameObject* root);
    void AddParticleSystems(Description& d, CPGameObject* root);
    void AddLods(Description& d, CPGameObject* root);
    // The tree of a mesh file (one node, or a group named after the description holding
    // every node), or null when the file cannot be read or is corrupt.
    CPRef ReadMeshFile(const std::string& fileName, bool p3d, const std::string& descriptionName,
                       SectionMap& sections, int32_t typeBase);
    // The tree of the first readable animated mesh file, with every later file's clips
    // added to it; null when no file gives a tree.
    CPRef ReadAnimatedFiles(const std::vector<ClipFile>& clipFiles,
                            const std::string& descriptionName, SectionMap& sections,
                            int32_t typeBase);
    CPRef ReadMeshChildren(CPGameObject* object, CPFileReader& reader, SectionMap& sections,
                           int32_t typeBase, bool p3d);
    // Reads count mesh nodes as children of the parent; false at the first that fails.
    bool AddMeshNodes(CPGameObject* parent, CPFileReader& reader, SectionMap& sections,
                      int32_t typeBase, bool p3d, int32_t count);
    bool SkipAnimatedNode(CPFileReader& reader);

    // Descriptions being loaded, outermost first, and how deep node readers have gone.
    std::vector<std::string> loading;
    int32_t nodeDepth = 0;
    int32_t openBatches = 0;
    std::unordered_map<std::string, KeptFile> keptFiles;
    std::unordered_map<std::string, bool> filesFound;
};

CPResourceLoader* GetResourceLoader();
void SetResourceLoader(CPResourceLoader* loader);
