// Linked into the single-file page only: the articles are embedded in it, so the
// loader does not fetch them.
Module.kvt8ArticlesEmbedded = true;
