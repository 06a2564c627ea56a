// Small operations on the nodes of a page's element list, shared by the paginator's list
// operations and its pagination loop: flags, begins and their ends, splicing of node runs.
#pragma once

#include "platform/Types.h"

struct SRenderElementNode;

namespace ElementListOps {

bool HasFlag(const SRenderElementNode* node, WORD flag);
void SetPending(SRenderElementNode* node, bool pending);
bool IsKind(const SRenderElementNode* node, WORD kind);
bool IsBegin(const SRenderElementNode* node, WORD type);
// A text or a simple text.
bool IsTextType(WORD type);
// The end node of a begin: its partner, else the next end of the same type and id; null when the
// list has neither.
SRenderElementNode* EndOf(SRenderElementNode* begin);
// Whether `later` is found walking forward from `node` (itself included).
bool IsAtOrAfter(const SRenderElementNode* later, const SRenderElementNode* node);
// Takes the nodes first..last out of the list; they keep their links among themselves.
void Unlink(SRenderElementNode* first, SRenderElementNode* last);
// Puts the detached nodes first..last after `node`.
void LinkAfter(SRenderElementNode* node, SRenderElementNode* first, SRenderElementNode* last);
// Fences the consumed elements from `node` back to the first fenced one; how many it fenced.
size_t FenceNewlyConsumed(SRenderElementNode* node);

} // namespace ElementListOps
