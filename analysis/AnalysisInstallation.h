#pragma once

// Gives every DocumentModel made from now on its analysis: an AnalysisModel
// that reads the document, started with the document and ended when it goes;
// and sizes the global pool, which the analysis shares its work with, to the
// processors the program is given (its CPU quota among them), past which
// threads would only take turns. The program calls it once at start-up,
// before it makes any document; so do tests that want documents with
// results. Calling it again only sizes the pool again.
void installAnalysis();
