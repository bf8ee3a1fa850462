// The practice schema: filled in by the foundation work.
