/*
 * Loads a map-object model's mesh and keyframes and poses a private copy of the mesh at a frame.
 * Both loads share one path that reads the file whole and hands the bytes to the matching parser.
 * Init must size the copies from a loaded mesh before Animate runs, because copies and nodes are
 * paired by index. Animate then works in layers: named-node motion, skinned nodes, position
 * tracks, texture tracks. The last three start from the shared vertices, so frames can be asked
 * for in arbitrary order without drift.
 */
#include "anim/model_animator.h"

#include <cmath>
#include <cstdio>

#include "anim/model_support.h"
#include "core/config.h"
#include "data/data_file_read.h"
#include "data/text_tables.h"
#include "graphics/direct3d.h"
#include "platform/message_box.h"

namespace {

// The file name without its last four characters.
std::string TitleOf(const std::string& fileName) {
    // "tree.msh" gives "tree"; a name of four characters or fewer gives an empty title.
    return fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

std::string ObjectPath(const char* fileName) {
    return g_config.m_folders[FOLDER_3DOBJECT] + "\\" + fileName;
}

// The load-failure box of a model file; false.
bool Refuse(const std::string& path) {
    char text[640];
    std::snprintf(text, sizeof text, "%s [%s]", GetTableText(0, 13), path.c_str());
    plat::MessageBox(text, "");
    return false;
}

// Reads a model file whole. A missing file shows the load-failure box; one
// the file layer refused has shown its own.
bool ReadModelData(const std::string& path, std::vector<uint8_t>& bytes) {
    switch (ReadDataFileIfPresent(path, bytes, MODEL_FILE_MAX)) {
        case DataFileRead::Missing:
            return Refuse(path);
        case DataFileRead::Refused:
            return false;
        case DataFileRead::Read:
            break;
    }
    return true;
}

// Keeps the file name and title and loads "<3D object folder>\<file name>".
template <class Data, class Loader>
bool LoadObjectFile(const char* fileName, std::string& name, std::string& title, Data& data, Loader load) {
    // A null name fails without a box. Otherwise name and title are set before the read, so they
    // hold the new file's values even when loading fails.
    if (!fileName) return false;
    name = fileName;
    title = TitleOf(name);
    const std::string path = ObjectPath(fileName);
    std::vector<uint8_t> bytes;
    if (!ReadModelData(path, bytes)) return false;
    // Refuse returns false, so a parse failure shows the box and the whole expression is still
    // false. The parser's reason is not asked for (nullptr).
    return load(bytes.data(), bytes.size(), data, nullptr) || Refuse(path);
}

// A point through a matrix with the division by w; false (and p untouched) when w is 0.
bool TransformChecked(Vec3& p, const Matrix& m) {
    Vec3 out;
    if (Vec3TransformCoordChecked(&out, p, m) != kMathOk) return false;
    p = out;
    return true;
}

// The file stores positions with y and z swapped against the keys.
bool TransformSwapped(Vec3& p, const Matrix& m) {
    // (1, 2, 3) goes through the matrix as (1, 3, 2), and the result is swapped back the same way.
    Vec3 s{p.x, p.z, p.y};
    if (!TransformChecked(s, m)) return false;
    p = {s.x, s.z, s.y};
    return true;
}

// Walks the sub-materials too. A list that cannot be read is left empty and does not fail the mesh
// load.
void ReadImageLists(const std::string& title, ModelMaterial& m) {
    if (m.hasTexture && m.hasImageList) {
        const std::string path = ".\\AnimationObject\\" + title + "\\" + m.imageListName + ".ifl";
        if (!ReadImageList(path.c_str(), m.imageList)) m.imageList.clear();
    }
    for (ModelMaterial& s : m.subs) ReadImageLists(title, s);
}

void ReleaseMaterialTextures(ModelMaterial& m) {
    ReleaseModelTexture(m.textureId);
    for (ModelMaterial& s : m.subs) ReleaseMaterialTextures(s);
}

}  // namespace

// ---- Files ----

CModelMesh::~CModelMesh() {
    // The owner flag is read through its pointer at this moment, so it must outlive the mesh.
    // Without a Direct3D object nothing is released.
    if (m_textureOwner && *m_textureOwner && g_pDirect3D)
        for (ModelMaterial& m : m_data.materials) ReleaseMaterialTextures(m);
}

bool CModelMesh::Load(const char* fileName) {
    if (!LoadObjectFile(fileName, m_fileName, m_title, m_data, LoadModelMeshData)) return false;
    for (ModelMaterial& m : m_data.materials) ReadImageLists(m_title, m);
    return true;
}

int32_t CModelMesh::FindNode(uint32_t id) const {
    for (size_t i = 0; i < m_data.nodes.size(); ++i)
        if (m_data.nodes[i].id == id) return int32_t(i);
    return -1;
}

bool CKeyframeSet::Load(const char* fileName) {
    return LoadObjectFile(fileName, m_fileName, m_title, m_data, LoadKeyframeData);
}

const KeyframeTrack* CKeyframeSet::FindTrack(uint32_t nodeId) const {
    for (const KeyframeTrack& t : m_data.tracks)
        if (t.nodeId == nodeId) return &t;
    return nullptr;
}

// ---- Animation ----

Matrix AffineInverse(const Matrix& m) {
    // Inverts the 3 x 3 part by cofactors over the determinant, then carries the negated
    // translation (fourth row) through that inverse. A scale of 2 with translation (4, 0, 0) has
    // determinant 8 and gives scale 4 / 8 = 0.5 and translation -(4 * 0.5) = -2. The fourth column
    // stays that of the identity.
    Matrix r;
    SetIdentityMatrix(&r);
    const auto& a = m.m;
    const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                      a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                      a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    if (det == 0.0f) return r;
    const float k = 1.0f / det;
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * k;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * k;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * k;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    for (int c = 0; c < 3; ++c)
        r.m[3][c] = -(a[3][0] * r.m[0][c] + a[3][1] * r.m[1][c] + a[3][2] * r.m[2][c]);
    return r;
}

// A null argument keeps the mesh or keys set earlier, but the copies are rebuilt either way. The
// pointers are not owned here, so both objects must outlive the animator's use of them.
void CModelAnimator::Init(CModelMesh* mesh, CKeyframeSet* keys) {
    if (mesh) m_mesh = mesh;
    if (keys) m_keys = keys;
    m_frameStep = 1.0f;
    m_copy.clear();
    if (!m_mesh) return;
    m_copy.resize(m_mesh->m_data.nodes.size());
    for (size_t i = 0; i < m_copy.size(); ++i) {
        m_copy[i].indices = m_mesh->m_data.nodes[i].indices;
        m_copy[i].vertices = m_mesh->m_data.nodes[i].vertices;
    }
}

bool CModelAnimator::Animate(int32_t f) {
    // Runs before the frame check, so named nodes are handled even when there are no keyframes and
    // the result is false.
    if (m_mesh) AnimateNamedNodes(m_mesh->m_data.nodes, m_copy);
    // The frame count itself is accepted: with 30 frames, 0 to 30 pass. Tracks may hold fewer
    // keys, so each use of a key below checks keyCount again.
    if (!m_keys || !m_mesh || f < 0 || uint32_t(f) > m_keys->FrameCount()) return false;
    const std::vector<ModelNode>& nodes = m_mesh->m_data.nodes;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].type == kModelNodeSkinned) {
            // SkinNode adds weighted positions onto the copy, so the previous frame's sums have to
            // be cleared first.
            std::fill(m_copy[i].vertices.begin(), m_copy[i].vertices.end(), ModelVertex{});
            SkinNode(f, i);
        }
    for (const KeyframeTrack& track : m_keys->m_data.tracks) {
        const int32_t i = m_mesh->FindNode(track.nodeId);
        if (i < 0 || nodes[size_t(i)].type == kModelNodeDummy) continue;
        const ModelNode& node = nodes[size_t(i)];
        std::vector<ModelVertex>& out = m_copy[size_t(i)].vertices;
        // Starts again from the shared vertices, replacing what the earlier steps wrote for this
        // node. If the track has no key for this frame, the node stays in this unposed state.
        out = node.vertices;
        if (uint32_t(f) >= track.keyCount) continue;
        if (track.hasPositionKeys) {
            Matrix p = track.positionKeys[size_t(f)];
            // The node's own matrix is the left factor, so it acts on the vertex before the key
            // does.
            if (node.hasMatrix) MatrixMultiply(&p, node.matrix, track.positionKeys[size_t(f)]);
            for (ModelVertex& v : out) {
                Vec3 pos = PositionOf(v);
                if (!TransformSwapped(pos, p)) continue;
                v.x = pos.x;
                v.y = pos.y;
                v.z = pos.z;
            }
        }
    }
    // A separate pass after all position tracks, because that loop replaces whole vertices,
    // texture coordinates included.
    for (const KeyframeTrack& track : m_keys->m_data.tracks) {
        if (!track.hasTextureKeys || uint32_t(f) >= track.keyCount) continue;
        const int32_t i = m_mesh->FindNode(track.nodeId);
        if (i < 0) continue;
        Matrix p;
        // Motion is taken relative to key 0: at frame 0 the product is the identity, apart from
        // rounding, and the mesh keeps its own coordinates. The keyCount test above ensures that
        // key 0 exists.
        MatrixMultiply(&p, track.textureKeys[size_t(f)], AffineInverse(track.textureKeys[0]));
        const std::vector<ModelVertex>& shared = nodes[size_t(i)].vertices;
        std::vector<ModelVertex>& out = m_copy[size_t(i)].vertices;
        for (size_t v = 0; v < shared.size(); ++v) {
            // (u, v) travel as (-u, 0, -v) in the keys' space, with y and z swapped like positions.
            Vec3 t{-shared[v].tu, 0.0f, -shared[v].tv};
            if (!TransformChecked(t, p)) continue;
            out[v].tu = -t.x;
            out[v].tv = -t.z;
        }
    }
    return true;
}

// Sums each bone's weighted position into vertices that Animate has just cleared; the other vertex
// fields are copied unchanged.
void CModelAnimator::SkinNode(int32_t f, size_t index) {
    const ModelNode& node = m_mesh->m_data.nodes[index];
    std::vector<ModelVertex>& out = m_copy[index].vertices;
    for (size_t v = 0; v < out.size(); ++v) {
        const ModelVertex& s = node.vertices[v];
        out[v].reserved = s.reserved;
        out[v].diffuse = s.diffuse;
        out[v].specular = s.specular;
        out[v].tu = s.tu;
        out[v].tv = s.tv;
    }
    for (const ModelBone& bone : node.bones) {
        const int32_t boneNode = m_mesh->FindNode(bone.nodeId);
        const KeyframeTrack* track = m_keys ? m_keys->FindTrack(bone.nodeId) : nullptr;
        const bool keyed = track && track->hasPositionKeys;
        // A bone whose track has run out of keys adds nothing, while a bone without position keys
        // adds its share of the unposed position below.
        if (keyed && uint32_t(f) >= track->keyCount) continue;
        for (const ModelBoneWeight& w : bone.weights) {
            const Vec3 shared = PositionOf(node.vertices[w.vertex]);
            ModelVertex& o = out[w.vertex];
            if (!keyed) {
                o.x += shared.x * w.weight;
                o.y += shared.y * w.weight;
                o.z += shared.z * w.weight;
                continue;
            }
            Matrix m = track->positionKeys[size_t(f)];
            // Scales all elements but m[3][3] (k stops at 14). With weight 0.25 a translation of 8
            // becomes 2 while w stays 1; scaling w as well would let the division by w cancel the
            // weight.
            if (w.weight != 1.0f)
                for (int k = 0; k < 15; ++k) m.m[k / 4][k % 4] *= w.weight;
            Matrix p = m;
            if (boneNode >= 0 && m_mesh->m_data.nodes[size_t(boneNode)].hasMatrix)
                MatrixMultiply(&p, m_mesh->m_data.nodes[size_t(boneNode)].matrix, m);
            Vec3 pos = shared;
            if (!TransformSwapped(pos, p)) continue;
            o.x += pos.x;
            o.y += pos.y;
            o.z += pos.z;
        }
    }
    // Vertices that gathered nothing are still exactly zero; they take the shared position instead
    // of collapsing to the origin.
    for (size_t v = 0; v < out.size(); ++v)
        if (out[v].x == 0.0f && out[v].y == 0.0f && out[v].z == 0.0f) {
            out[v].x = node.vertices[v].x;
            out[v].y = node.vertices[v].y;
            out[v].z = node.vertices[v].z;
        }
}
