// Exports are added beside this file.
