// Stands in for a library folder that has no class yet.
