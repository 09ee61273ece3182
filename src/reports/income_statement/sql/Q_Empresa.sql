/* Empresas que o usuario pode consultar */
SELECT e.codigo_empresa AS CODIGO_EMPRESA,
       '(' || CASE
                WHEN CAST(e.codigo_empresa AS INTEGER) BETWEEN 0 AND 99
                  THEN ' ' || substr(CAST(CAST(e.codigo_empresa AS INTEGER) + 100 AS VARCHAR(20)), 2)
                WHEN CAST(e.codigo_empresa AS INTEGER) BETWEEN -99 AND -1
                  THEN '-' || substr(CAST(100 - CAST(e.codigo_empresa AS INTEGER) AS VARCHAR(20)), 2)
                ELSE '###'
              END || ') ' || COALESCE(e.razao_social, '') AS RAZAO_SOCIAL,
       e.razao_social AS DESCRICAO
  FROM talmo_fis.empresa e
 WHERE permissao_empresa(e.codigo_empresa) = 1
 ORDER BY e.codigo_empresa
