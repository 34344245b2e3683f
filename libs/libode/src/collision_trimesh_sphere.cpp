// Sphere against a triangle mesh: one contact per triangle whose face region the sphere's
// centre projects into.
#include "collision_std.h"
#include "collision_trimesh.h"
#include "odemath.h"

namespace
{
// Solves q = s a + t b in the two coordinates (i, j); false when the foot point lies outside.
bool insideTriangle(const dVector3 a, const dVector3 b, const dVector3 q, int i, int j)
{
    dReal s, t;
    // With a[i] near zero the first equation holds only t, so it is solved directly instead of
    // dividing by a[i]. For a = (0, 2), b = (4, 0), q = (1, 1) this gives t = 0.25 and s = 0.5,
    // which is inside.
    if (dFabs(a[i]) <= 1e-4f)
    {
        t = q[i] / b[i];
        // Written as a negated range so that a NaN from 0 / 0 is rejected too; a plain t < 0 || t
        // > 1 would let it through.
        if (!(t >= 0 && t <= 1))
            return false;
        s = (q[j] - b[j] * t) / a[j];
    }
    else
    {
        t = (q[j] * a[i] - a[j] * q[i]) / (b[j] * a[i] - a[j] * b[i]);
        if (!(t >= 0 && t <= 1))
            return false;
        s = (q[i] - b[i] * t) / a[i];
    }
    return s >= 0 && s + t <= 1;
}
} // namespace

// One triangle against the sphere. Writes the normal and position as it goes, so a rejected
// triangle may leave values in the given outputs.
bool sphereTriangleContact(const dVector3 A, const dVector3 B, const dVector3 C,
                           const dVector3 center, dReal radius, dReal* outPos, dReal* outNormal,
                           dReal* outDepth)
{
    dVector3 ca, ba, n;
    for (int k = 0; k < 3; k++)
    {
        ca[k] = C[k] - A[k];
        ba[k] = B[k] - A[k];
    }
    // The order C - A, then B - A makes n the reverse of the counter-clockwise normal. The
    // distance d below is therefore positive when the centre is on the counter-clockwise side, and
    // n points from there toward the face.
    dCross(n, ca, ba);
    n[3] = 0;
    dNormalise3(n);
    outNormal[0] = n[0];
    outNormal[1] = n[1];
    outNormal[2] = n[2];
    outNormal[3] = 0;

    const dReal d = dDot(n, A) - dDot(n, center);
    if (dFabs(d) > radius)
        return false;
    dVector3 P;
    for (int k = 0; k < 3; k++)
        P[k] = center[k] + d * n[k];
    P[3] = 0;
    outPos[0] = P[0];
    outPos[1] = P[1];
    outPos[2] = P[2];
    outPos[3] = 0;

    // Drops the coordinate in which the normal is largest, so the projected triangle cannot
    // collapse to a line. A normal of (0.1, 0.2, 0.97) selects i = 0 and j = 1.
    const dReal ax = dFabs(n[0]), ay = dFabs(n[1]), az = dFabs(n[2]);
    int i, j;
    if (ax > ay)
    {
        i = ax > az ? 1 : 0;
        j = ax > az ? 2 : 1;
    }
    else
    {
        i = 0;
        j = ay > az ? 2 : 1;
    }
    dVector3 q;
    for (int k = 0; k < 3; k++)
        q[k] = P[k] - A[k];
    if (!insideTriangle(ba, ca, q, i, j))
        return false;
    // The signed distance makes a centre behind the face count as deeper. With radius 1, a centre
    // 0.3 in front gives 0.7 and one 0.3 behind gives 1.3.
    const dReal depth = radius - d;
    *outDepth = depth < 0 ? 0 : depth;
    return true;
}

int dCollideSphereTrimesh(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip)
{
    dxTriMesh* mesh = static_cast<dxTriMesh*>(o1);
    dxSphere* sphere = static_cast<dxSphere*>(o2);
    const Opcode::Sphere query(Opcode::Point(sphere->pos[0], sphere->pos[1], sphere->pos[2]),
                               sphere->radius);
    Opcode::Matrix4x4 meshMatrix;
    makeMeshMatrix(mesh->pos, mesh->R, meshMatrix);

    Opcode::SphereCollider& collider = dxTriMesh::sphereCollider;
    collider.SetTemporalCoherence(false);
    const bool testOnly = (flags & CONTACT_TEST_ONLY) != 0;
    const bool recordTouched = (flags & CONTACT_TOUCHED_TRIANGLES) != 0;
    // Stopping at the first hit is enough for a yes or no answer, but recording the touched
    // triangles needs the whole list.
    collider.SetFirstContact(testOnly && !recordTouched);
    const bool ran = collider.Collide(dxTriMesh::defaultSphereCache, query, &mesh->Data->BVTree,
                                      nullptr, &meshMatrix);
    if (testOnly && !recordTouched)
        return ran && collider.GetContactStatus() ? 1 : 0;

    const int n = ran && collider.GetContactStatus()
                      ? static_cast<int>(collider.GetNbTouchedPrimitives())
                      : 0;
    const Opcode::udword* triangles = collider.GetTouchedPrimitives();
    if (recordTouched)
        dTriMeshRecordTouched(mesh, n, triangles);
    if (n == 0)
        return 0;
    // Reached only when recording was also asked for; the plain test has already returned above.
    if (testOnly)
        return 1;

    const int limit = dTriMeshLimit(flags);
    int count = 0;
    for (int i = 0; i < n && count < limit; i++)
    {
        dVector3 v[3];
        fetchTriangle(mesh, static_cast<int>(triangles[i]), mesh->pos, mesh->R, v);
        // The slot is filled in place and claimed only by count++ on success. Values left by a
        // rejected triangle are overwritten by the next one or stay beyond the returned count.
        dContactGeom* c = CONTACT(contact, count, skip);
        if (sphereTriangleContact(v[0], v[1], v[2], sphere->pos, sphere->radius, c->pos,
                                  c->normal, &c->depth))
        {
            c->g1 = mesh;
            c->g2 = sphere;
            count++;
        }
    }
    return count;
}

int dCollideRayTrimesh(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip)
{
    dxTriMesh* mesh = static_cast<dxTriMesh*>(o1);
    dxRay* ray = static_cast<dxRay*>(o2);
    Opcode::RayCollider& collider = dxTriMesh::rayCollider;
    // The collider is shared through dxTriMesh, so the ray's own flags and length are applied
    // again before each query.
    collider.SetFirstContact((ray->gflags & RAY_FIRSTCONTACT) != 0);
    collider.SetMaxDist(ray->length);
    collider.SetClosestHit((ray->gflags & RAY_CLOSEST_HIT) != 0);
    collider.SetCulling((ray->gflags & RAY_BACKFACECULL) != 0);

    const dReal* origin = ray->pos;
    const dReal dir[3] = {ray->R[2], ray->R[6], ray->R[10]};
    const Opcode::Ray query(Opcode::Point(origin[0], origin[1], origin[2]),
                            Opcode::Point(dir[0], dir[1], dir[2]));
    Opcode::Matrix4x4 meshMatrix;
    makeMeshMatrix(mesh->pos, mesh->R, meshMatrix);
    if (!collider.Collide(query, &mesh->Data->BVTree, &meshMatrix))
        return 0;

    const Opcode::CollisionFace* faces = dxTriMesh::rayFaces.GetFaces();
    const int nbFaces = static_cast<int>(dxTriMesh::rayFaces.GetNbFaces());
    const int limit = dTriMeshLimit(flags);
    int count = 0;
    for (int i = 0; i < nbFaces && count < limit; i++)
    {
        dVector3 v[3];
        fetchTriangle(mesh, static_cast<int>(faces[i].mFaceID), mesh->pos, mesh->R, v);
        dContactGeom* c = CONTACT(contact, count, skip);
        // The hit distance gives the position and is also stored as depth, so for rays depth means
        // distance from the origin, not penetration. From (0, 0, 5) along (0, 0, -1), a distance
        // of 3 gives (0, 0, 2) and depth 3.
        for (int k = 0; k < 3; k++)
            c->pos[k] = origin[k] + faces[i].mDistance * dir[k];
        c->pos[3] = 0;
        dVector3 ca, ba;
        for (int k = 0; k < 3; k++)
        {
            ca[k] = v[2][k] - v[0][k];
            ba[k] = v[1][k] - v[0][k];
        }
        // Same edge order as in sphereTriangleContact, so ray and sphere contacts on one triangle
        // share the same normal direction, whichever side the ray comes from.
        dCross(c->normal, ca, ba);
        c->normal[3] = 0;
        dNormalise3(c->normal);
        c->depth = faces[i].mDistance;
        c->g1 = mesh;
        c->g2 = ray;
        count++;
    }
    return count;
}
