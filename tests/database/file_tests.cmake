# The file layer: reading, writing, safe replacing, locks, faults.
