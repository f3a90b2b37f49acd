/*
 * Shares loaded model files, and the objects assembled from them, by reference count. A request
 * searches a list for a record with the same path, or else reads, parses and appends a new one; an
 * object is found by its three paths and holds one reference on each of its files. Release goes
 * the other way: the last reference to an object removes it and then gives back its files. Paths
 * are compared as exact text, so two spellings of one file make two records.
 */
#include <type_traits>

#include "anim/model_support.h"
#include "anim/toon_object.h"
#include "platform/paths.h"

CToonObjMgr* g_pToonObjMgr = nullptr;

namespace {

bool ReadModelFile(const char* path, std::vector<uint8_t>& bytes) {
    return path && plat::ReadWholeFile(path, bytes, MODEL_FILE_MAX);
}

// A map can hold child maps with textures of their own, so the walk follows them to the bottom.
void ReleaseMapTextures(std::vector<ToonMaterialMap>& maps) {
    for (ToonMaterialMap& m : maps) {
        ReleaseModelTexture(m.textureId);
        ReleaseMapTextures(m.children);
    }
}

void ReleaseDefTextures(std::vector<ToonMaterialDef>& defs) {
    for (ToonMaterialDef& d : defs) {
        ReleaseMapTextures(d.maps);
        ReleaseDefTextures(d.subs);
    }
}

// The record of a file with one more reference: the one the list holds, or
// the file loaded and added.
template <class T, class Loader>
T* AcquireRecord(CLinkedList<T>& list, const char* path, Loader&& load) {
    for (T* item : list)
        if (item->path == path) {
            ++item->refCount;
            return item;
        }
    std::vector<uint8_t> bytes;
    auto* record = new T;
    // The record joins the list only after a full load, so a failed read or parse leaves nothing
    // behind and the next request tries the file again.
    if (!ReadModelFile(path, bytes) || !load(bytes.data(), bytes.size(), *record)) {
        delete record;
        return nullptr;
    }
    record->path = path;
    record->refCount = 1;
    list.AddTail(record);
    return record;
}

template <class T>
void DropRecord(CLinkedList<T>& list, T* item) {
    // Null is accepted so that callers can give back whatever they hold, even after a failed load.
    if (!item || item->refCount == 0) return;
    if (--item->refCount == 0) {
        // Only materials hold textures. They are released while the record still exists, because
        // RemoveAt ends its use.
        if constexpr (std::is_same_v<T, ToonMaterial>) ReleaseToonMaterialTextures(*item);
        list.RemoveAt(list.Find(item));
    }
}

}  // namespace

void ReleaseToonMaterialTextures(ToonMaterial& material) {
    ReleaseDefTextures(material.materials);
}

// ---- CToonObjMgr ----

CToonObjMgr::CToonObjMgr() {
    Init();
}

CToonObjMgr::~CToonObjMgr() {
    Shutdown();
    // The global is cleared only when it names this manager, so destroying another one leaves it
    // alone.
    if (g_pToonObjMgr == this) g_pToonObjMgr = nullptr;
}

bool CToonObjMgr::Init() {
    return true;
}

ToonMesh* CToonObjMgr::AcquireMesh(const char* path) {
    return AcquireRecord(m_meshes, path, [](const uint8_t* data, size_t size, ToonMesh& mesh) {
        return LoadToonMesh(data, size, mesh);
    });
}

ToonAnim* CToonObjMgr::AcquireAnim(const char* path) {
    return AcquireRecord(m_anims, path, [](const uint8_t* data, size_t size, ToonAnim& anim) {
        return LoadToonAnim(data, size, anim);
    });
}

ToonMaterial* CToonObjMgr::AcquireMaterial(const char* path) {
    return AcquireRecord(m_materials, path, [](const uint8_t* data, size_t size, ToonMaterial& material) {
        return LoadToonMaterial(data, size, material);
    });
}

void CToonObjMgr::ReleaseMesh(ToonMesh* mesh) {
    DropRecord(m_meshes, mesh);
}
void CToonObjMgr::ReleaseAnim(ToonAnim* anim) {
    DropRecord(m_anims, anim);
}
void CToonObjMgr::ReleaseMaterial(ToonMaterial* material) {
    DropRecord(m_materials, material);
}

CToonObject* CToonObjMgr::GetObject(const char* meshPath, const char* animPath, const char* materialPath) {
    if (!meshPath || !animPath || !materialPath) return nullptr;
    for (CToonObject* o : m_objects)
        if (o->MeshPath() == meshPath && o->AnimPath() == animPath && o->MaterialPath() == materialPath) {
            ++o->m_refCount;
            return o;
        }
    // A file that cannot be had gives back the references already taken.
    ToonMesh* mesh = AcquireMesh(meshPath);
    // Each file is tried only if the one before it loaded, so a null anim stands for a failure of
    // any of the three.
    ToonMaterial* material = mesh ? AcquireMaterial(materialPath) : nullptr;
    ToonAnim* anim = material ? AcquireAnim(animPath) : nullptr;
    if (!anim) {
        ReleaseMaterial(material);
        ReleaseMesh(mesh);
        return nullptr;
    }
    auto* object = new CToonObject(this, mesh, material, anim);
    object->m_refCount = 1;
    m_objects.AddTail(object);
    return object;
}

void CToonObjMgr::ReleaseObject(CToonObject* object) {
    if (!object) return;
    // An object that is not in the list is left untouched.
    auto* node = m_objects.Find(object);
    if (!node) return;
    if (object->m_refCount > 0) --object->m_refCount;
    if (object->m_refCount > 0) return;
    // The file pointers are copied out first, because the object must not be read after RemoveAt.
    // The files go last since the object's states point into them.
    ToonMesh* mesh = object->m_mesh;
    ToonAnim* anim = object->m_anim;
    ToonMaterial* material = object->m_material;
    m_objects.RemoveAt(node);
    ReleaseMesh(mesh);
    ReleaseAnim(anim);
    ReleaseMaterial(material);
}

void CToonObjMgr::Shutdown() {
    // Objects go before the records they point into. Materials then need their own texture loop,
    // because RemoveAll does not pass through DropRecord.
    m_objects.RemoveAll();
    m_meshes.RemoveAll();
    m_anims.RemoveAll();
    for (ToonMaterial* m : m_materials) ReleaseToonMaterialTextures(*m);
    m_materials.RemoveAll();
}
