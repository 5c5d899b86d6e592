/*
 * Builds benchmark documents and drains pending events. grillage fills a fresh document with a
 * square grid of nodes, pins every edge node and joins neighbours along x and z with members of
 * one steel I-beam section. It then adds everything to the structure model in a single call.
 */
#pragma once

#include "BenchSections.h"
#include "DocumentModel.h"
#include "Material.h"
#include "Member.h"
#include "Node.h"
#include "SectionType.h"
#include "StructureModel.h"
#include "Support.h"
#include "UnitSystem.h"

#include <QCoreApplication>
#include <QVector>

// nx × nz bays of 2 m, beams both ways in the plane y = 0, pinned at its
// edge.
inline QSharedPointer<DocumentModel> grillage(int nx, int nz)
{
    QSharedPointer<DocumentModel> document(new DocumentModel(QSharedPointer<UnitSystem>(new UnitSystem)));
    const SectionTypeRef section(VaroObject::make<SectionType>(
        makeBenchIBeam(), MaterialRef(new Material({"Steel"}, 210e9, 81e9, 7850, 12e-6))));
    const SupportRef pinned(VaroObject::make<Support>("Pinned", 7));
    QList<VaroObjectRef> objects;
    QVector<NodeRef> nodes;
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const NodeRef node(VaroObject::make<Node>());
            node->setPosition(Vector3(2.0 * i, 0.0, 2.0 * j));
            if (i == 0 || j == 0 || i == nx || j == nz)
                node->setSupport(pinned);
            nodes << node;
            objects << node;
        }
    const auto member = [&](int a, int b) {
        const MemberRef m(VaroObject::make<Member>(nodes[a], nodes[b]));
        m->setSectionType(section);
        objects << m;
    };
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            // Nodes are numbered row by row, so here + 1 is the neighbour along x and here + nx +
            // 1 the one along z; grillage(2, 1) gives 6 nodes, 4 members along x and 3 along z.
            const int here = j * (nx + 1) + i;
            if (i < nx)
                member(here, here + 1);
            if (j < nz)
                member(here, here + nx + 1);
        }
    document->structureModel()->appendObjects(objects);
    return document;
}

// What the events posted so far, and those they post, ask for is done.
inline void settle()
{
    // Eight passes also deliver events posted while earlier ones were handled, up to eight levels
    // deep.
    for (int pass = 0; pass < 8; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
