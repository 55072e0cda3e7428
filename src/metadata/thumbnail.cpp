// Poster thumbnails (being written).
