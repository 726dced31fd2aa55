# Sort order, lower-casing and searches: no file access.
